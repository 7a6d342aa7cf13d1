/*
 * Turns a field of cell kinds into a palette-indexed movie frame. PaintField draws the cells into
 * the top of the frame, then cairo renders the caption into an 8-bit coverage mask, which is
 * rounded onto the palette's greys and copied into the bottom rows. The frame and the caption
 * canvas are made once in the constructor and reused by every Draw. Each Draw overwrites the whole
 * frame, so a returned frame holds only until the next Draw. MoviePalette supplies the
 * index-to-colour table that the movie writers translate frames with.
 */
#include "FieldPicture.h"

#include <cairo.h>

#include <algorithm>

#include "FieldColours.h"
#include "FieldPainter.h"

namespace kelvane {

namespace {

constexpr int kCaptionHeight = 18;
constexpr double kCaptionFontSize = 12;
constexpr const char* kFontFamily = "DejaVu Sans";
// Thirteen levels, which fill palette indices 3 to 15 after empty, fish and shark.
constexpr int kGreys = kMoviePaletteSize - 3;  // smoothing levels of the caption's text

// Rounds up to the next even number: 401 becomes 402, and 200 stays 200.
int Even(int n) {
    return n + (n & 1);
}

std::array<std::uint32_t, kMoviePaletteSize> MakePalette() {
    std::array<std::uint32_t, kMoviePaletteSize> palette{};
    // The mask keeps only the low 24 bits, the 0xRRGGBB form the palette holds.
    palette[kEmptyPixel] = FieldColours::Empty & 0xFFFFFF;
    palette[kFishPixel] = FieldColours::Fish & 0xFFFFFF;
    palette[kSharkPixel] = FieldColours::Shark & 0xFFFFFF;
    for (int level = 1; level <= kGreys; ++level) {
        // Subtracts the rounded 255 * level / 13 from white: level 1 gives 255 - 20 = 235, and
        // level 13 gives 0, black.
        const auto grey = static_cast<std::uint32_t>(255 - (255 * level + kGreys / 2) / kGreys);
        palette[static_cast<std::size_t>(2 + level)] = grey << 16 | grey << 8 | grey;
    }
    return palette;
}

}  // namespace

const std::array<std::uint32_t, kMoviePaletteSize>& MoviePalette() {
    // Built once, on first use, and shared by every writer that translates frames.
    static const auto palette = MakePalette();
    return palette;
}

// The caption is drawn by cairo as coverage (an alpha mask), which maps onto the greys.
struct FieldPicture::CaptionCanvas {
    cairo_surface_t* surface;
    cairo_t* cairo;
    // An A8 surface stores one coverage byte per pixel, which Draw reads back through the
    // surface's stride.
    CaptionCanvas(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height)),
          cairo(cairo_create(surface)) {
        cairo_select_font_face(cairo, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cairo, kCaptionFontSize);
    }
    ~CaptionCanvas() {
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    CaptionCanvas(const CaptionCanvas&) = delete;
    CaptionCanvas& operator=(const CaptionCanvas&) = delete;
};

FieldPicture::FieldPicture(int edge, int cellPixels)
    : edge_(edge), cellPixels_(std::max(cellPixels, 2)), fieldPixels_(edge * cellPixels_ + 1) {
    // The width is at least 200 pixels for the caption. For example, edge 100 with 4-pixel cells
    // gives 401 field pixels and a 402 x 420 frame.
    frame_.width = Even(std::max(fieldPixels_, 200));
    frame_.height = Even(fieldPixels_ + kCaptionHeight);
    frame_.pixels.assign(static_cast<std::size_t>(frame_.width * frame_.height), kEmptyPixel);
    // The canvas is as wide as the frame but only as tall as the caption line.
    caption_ = std::make_unique<CaptionCanvas>(frame_.width, kCaptionHeight);
}

FieldPicture::~FieldPicture() = default;

const MovieFrame& FieldPicture::Draw(std::span<const std::uint8_t> kind,
                                     const std::string& caption) {
    const auto width = static_cast<std::size_t>(frame_.width);
    // The whole frame is cleared first, so no pixel of the previous frame survives, including the
    // padding added by the even rounding.
    std::fill(frame_.pixels.begin(), frame_.pixels.end(), kEmptyPixel);
    constexpr FieldInks<std::uint8_t> kInks{kFishPixel, kSharkPixel, kEmptyPixel, kEmptyPixel};
    PaintField(
        PixelRows<std::uint8_t>{frame_.pixels.data(), frame_.width, frame_.height,
                                static_cast<std::ptrdiff_t>(width)},
        edge_, cellPixels_, kInks, [&](int x, int y) {
            // The callback takes x and y from 1 to edge, hence the minus ones; `kind` must hold
            // edge * edge entries.
            return static_cast<CellKind>(kind[static_cast<std::size_t>((y - 1) * edge_ + x - 1)]);
        });

    cairo_t* cairo = caption_->cairo;
    // CLEAR wipes the previous caption's coverage to zero; OVER then draws the new text on top.
    cairo_set_operator(cairo, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cairo);
    cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
    // The baseline sits 5 pixels above the canvas's bottom and 4 pixels in from the left.
    cairo_move_to(cairo, 4, kCaptionHeight - 5);
    cairo_show_text(cairo, caption.c_str());
    // Flushing finishes cairo's drawing before its pixel data is read directly.
    cairo_surface_flush(caption_->surface);
    const unsigned char* coverage = cairo_image_surface_get_data(caption_->surface);
    const int stride = cairo_image_surface_get_stride(caption_->surface);
    // The caption occupies the last kCaptionHeight rows, under any padding row below the field.
    const int top = frame_.height - kCaptionHeight;
    for (int y = 0; y < kCaptionHeight; ++y) {
        std::uint8_t* row = frame_.pixels.data() + static_cast<std::size_t>(top + y) * width;
        for (int x = 0; x < frame_.width; ++x) {
            // Coverage 0..255 rounds to a level 0..13: coverage 128 gives (1664 + 127) / 255 = 7,
            // which is palette index 9. Coverage under 10 gives level 0 and stays background.
            const int level = (coverage[y * stride + x] * kGreys + 127) / 255;
            row[x] = static_cast<std::uint8_t>(level == 0 ? kEmptyPixel : 2 + level);
        }
    }
    return frame_;
}

std::string MovieCaption(std::int32_t chronon, std::int64_t fish, std::int64_t sharks) {
    return "chronon " + std::to_string(chronon) + "   fish " + std::to_string(fish) + "   sharks " +
           std::to_string(sharks);
}

}  // namespace kelvane
