/*
 * Writes an animated GIF through giflib. The constructor opens the file, sets the 16-colour global
 * palette from MoviePalette and adds the looping application block. AddFrame appends one graphics
 * control block and one full-size image per frame, and Finish closes the file. Every failure is
 * reported through ThrowMovieProblem with errno, or with EIO when nothing set errno.
 */
#include "GifMovie.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <vector>

namespace kelvane {

GifMovie::GifMovie(const std::string& path, int width, int height, int framesPerSecond)
    : path_(path),
      width_(width),
      height_(height),
      delay_(std::max(1, (100 + framesPerSecond / 2) / std::max(framesPerSecond, 1))) {
    int error = 0;
    // errno is cleared so that only a failure of this open is reported.
    errno = 0;
    gif_ = EGifOpenFileName(path.c_str(), false, &error);
    if (gif_ == nullptr) {
        ThrowMovieProblem(path_, errno != 0 ? errno : EIO);
    }
    std::array<GifColorType, kMoviePaletteSize> colours{};
    const auto& palette = MoviePalette();
    // Each 0xRRGGBB entry is split into its three bytes; the casts keep the low byte of each
    // shift.
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = {static_cast<GifByteType>(palette[i] >> 16),
                      static_cast<GifByteType>(palette[i] >> 8),
                      static_cast<GifByteType>(palette[i])};
    }
    ColorMapObject* map = GifMakeMapObject(kMoviePaletteSize, colours.data());
    EGifSetGifVersion(gif_, true);  // animation needs GIF89a
    // The screen uses 8 bits of colour resolution, background index 0 (empty), and the palette as
    // its global map.
    const int described = EGifPutScreenDesc(gif_, width, height, 8, 0, map);
    GifFreeMapObject(map);
    // The application block that makes players loop the movie.
    const std::array<GifByteType, 11> netscape = {'N', 'E', 'T', 'S', 'C', 'A',
                                                  'P', 'E', '2', '.', '0'};
    const std::array<GifByteType, 3> loop = {1, 0, 0};  // loop forever
    // Any failure in the screen descriptor or in the loop block's leader, sub-blocks or trailer
    // throws through Fail.
    if (described == GIF_ERROR ||
        EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, static_cast<int>(netscape.size()), netscape.data()) ==
            GIF_ERROR ||
        EGifPutExtensionBlock(gif_, static_cast<int>(loop.size()), loop.data()) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
        Fail(gif_->Error);
    }
}

GifMovie::~GifMovie() {
    // Finish leaves gif_ null, so this closes only a movie that was not finished, such as one
    // abandoned by a throw, and ignores the result.
    if (gif_ != nullptr) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

// The giflib error code goes unused; the message comes from errno, or EIO when nothing set errno.
void GifMovie::Fail(int) const {
    ThrowMovieProblem(path_, errno != 0 ? errno : EIO);
}

void GifMovie::AddFrame(const MovieFrame& frame) {
    errno = 0;
    GraphicsControlBlock control{};
    // Frames are whole and opaque, so nothing is disposed of and no colour shows through.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay_;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    std::array<GifByteType, 4> block{};
    EGifGCBToExtension(&control, block.data());
    // Each frame gets a control block carrying the delay, then a descriptor covering the whole
    // screen, not interlaced, with no local map, so the global palette applies.
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(block.size()),
                         block.data()) == GIF_ERROR ||
        EGifPutImageDesc(gif_, 0, 0, width_, height_, false, nullptr) == GIF_ERROR) {
        Fail(gif_->Error);
    }
    // Rows are copied one at a time from `frame`, which must hold width * height pixels.
    std::vector<GifPixelType> row(static_cast<std::size_t>(width_));
    for (int y = 0; y < height_; ++y) {
        const auto* from =
            frame.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        std::copy_n(from, width_, row.begin());
        if (EGifPutLine(gif_, row.data(), width_) == GIF_ERROR) {
            Fail(gif_->Error);
        }
    }
}

void GifMovie::Finish() {
    errno = 0;
    int error = 0;
    // gif_ is nulled before closing, so the destructor never closes it a second time, even when
    // closing fails.
    GifFileType* gif = std::exchange(gif_, nullptr);
    if (EGifCloseFile(gif, &error) == GIF_ERROR) {
        Fail(error);
    }
}

}  // namespace kelvane
