#pragma once

#include <array>
#include <cstdint>

namespace kelvane {

// The colours of the field as the window draws it, 0xAARRGGBB, without any toolkit: the
// field painter's every host (the window, the movies, the Python module's pictures, the
// page) takes them from here, so that each looks like the window.
struct FieldColours {
    static constexpr std::uint32_t Fish = 0xFF4040FF;   // 64, 64, 255
    static constexpr std::uint32_t Shark = 0xFFD00000;  // 208, 0, 0
    static constexpr std::uint32_t Empty = 0xFFFFFFFF;
    static constexpr std::uint32_t Guide = 0xFF808080;
    static constexpr std::uint32_t Background = 0xFFFFFFFF;
};

// A colour's bytes in memory order, for pictures kept as bytes (a numpy array, a browser's
// image data): red, green, blue, and opaque alpha in the RGBA form.
using RgbBytes = std::array<std::uint8_t, 3>;
using RgbaBytes = std::array<std::uint8_t, 4>;
constexpr RgbBytes RgbOf(std::uint32_t argb) {
    return {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
            static_cast<std::uint8_t>(argb)};
}
constexpr RgbaBytes RgbaOf(std::uint32_t argb) {
    return {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
            static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)};
}

}  // namespace kelvane
