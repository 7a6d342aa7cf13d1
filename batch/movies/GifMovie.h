#pragma once

#include <string>

#include "Movie.h"

typedef struct GifFileType GifFileType;

namespace kelvane {

// A movie as an animated GIF through giflib: the movie palette, each frame whole (LZW
// packs the large even areas well), looping forever.
class GifMovie final : public Movie {
public:
    GifMovie(const std::string& path, int width, int height, int framesPerSecond);
    ~GifMovie() override;
    void AddFrame(const MovieFrame& frame) override;
    void Finish() override;

private:
    [[noreturn]] void Fail(int gifError) const;
    std::string path_;
    GifFileType* gif_ = nullptr;
    int width_;
    int height_;
    int delay_;  // hundredths of a second a frame
};

}  // namespace kelvane
