#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelvane {

// A movie frame: one palette index per pixel, row by row from the top left.
struct MovieFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The colours a movie frame uses, 0xRRGGBB: empty (white), fish and shark as the window
// draws them, then greys from light to black for the caption's smoothed text.
inline constexpr int kMoviePaletteSize = 16;
enum MoviePaletteIndex : std::uint8_t { kEmptyPixel = 0, kFishPixel = 1, kSharkPixel = 2 };
const std::array<std::uint32_t, kMoviePaletteSize>& MoviePalette();

// Draws the field as the window does without guide lines: each cell a square of
// `cellPixels` pixels whose one-pixel outline is white (shared with its neighbours) and
// whose inside is the cell's colour, fish winning a shared cell; below it a caption line
// (chronon and counts). The frame's size is fixed by the field's edge and the cell size,
// rounded up to even numbers (video formats halve colour resolution); one frame is kept.
class FieldPicture {
public:
    FieldPicture(int edge, int cellPixels);
    ~FieldPicture();
    FieldPicture(const FieldPicture&) = delete;
    FieldPicture& operator=(const FieldPicture&) = delete;

    int Width() const { return frame_.width; }
    int Height() const { return frame_.height; }
    // `kind`: edge * edge cells row by row, 0 empty, 1 fish, 2 shark.
    const MovieFrame& Draw(std::span<const std::uint8_t> kind, const std::string& caption);

private:
    struct CaptionCanvas;
    int edge_;
    int cellPixels_;
    int fieldPixels_;
    MovieFrame frame_;
    std::unique_ptr<CaptionCanvas> caption_;
};

// "chronon 137   fish 2345   sharks 120".
std::string MovieCaption(std::int32_t chronon, std::int64_t fish, std::int64_t sharks);

}  // namespace kelvane
