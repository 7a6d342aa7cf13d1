#pragma once

#include <cstdint>

namespace kelvane {

// The colours of the field as the window draws it, 0xAARRGGBB, without any toolkit: the
// window's renderer and the batch runner's movies take them from here, so that a movie
// looks like the window.
struct FieldColours {
    static constexpr std::uint32_t Fish = 0xFF4040FF;   // 64, 64, 255
    static constexpr std::uint32_t Shark = 0xFFD00000;  // 208, 0, 0
    static constexpr std::uint32_t Empty = 0xFFFFFFFF;
    static constexpr std::uint32_t Guide = 0xFF808080;
    static constexpr std::uint32_t Background = 0xFFFFFFFF;
};

}  // namespace kelvane
