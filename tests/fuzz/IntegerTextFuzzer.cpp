#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "IntegerTextOracle.h"

// Each input is read from a heap block of exactly its size, so that AddressSanitizer
// reports any read past the end of the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<char[]> text(new char[size]);
    if (size != 0) {
        std::memcpy(text.get(), data, size);
    }
    const std::string violation =
        kelvane::testing::IntegerReadingViolation(std::string_view(text.get(), size));
    if (!violation.empty()) {
        std::fprintf(stderr, "integer reading: %s\n", violation.c_str());
        std::abort();
    }
    return 0;
}
