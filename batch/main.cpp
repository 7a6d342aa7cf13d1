#include <unistd.h>

#include <iostream>

#include "BatchCommand.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return kelvane::BatchMain({argv + 1, argv + argc}, std::cout, std::cerr,
                              ::isatty(STDERR_FILENO) == 1);
}
