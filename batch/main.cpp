#include <cstdio>
#include <iostream>

#include "BatchOptions.h"
#include "BatchRun.h"
#include "Random.h"

int main(int argc, char** argv) {
    using namespace kelvane;
    std::ios::sync_with_stdio(false);
    const ParsedArguments parsed = ParseBatchArguments({argv + 1, argv + argc});
    switch (parsed.command) {
        case BatchCommand::Help:
            PrintBatchHelp(std::cout);
            return 0;
        case BatchCommand::Version:
            std::cout << "kelvane-batch " KELVANE_VERSION "\n";
            return 0;
        case BatchCommand::Error:
            std::cerr << "kelvane-batch: " << parsed.error << '\n';
            return 2;
        case BatchCommand::Run:
            break;
    }
    const std::uint32_t seed = parsed.settings.seed.value_or(SeedFromClock());
    RunBatch(parsed.settings, seed, std::cout);
    std::cout.flush();
    return std::cout ? 0 : 1;
}
