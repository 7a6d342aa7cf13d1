#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "FieldPicture.h"

namespace kelvane {

// A failure to write a movie; the text names the file and the cause.
class MovieError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The movie formats, chosen by the file's name: ".gif" (giflib: few colours, plays
// anywhere, small for short runs) and ".webm" (VP9 through libvpx: long runs, smaller than the
// GIF).
enum class MovieFormat { Gif, Webm };

// The format the name asks for, or nothing with `refusal` saying what is written.
std::optional<MovieFormat> MovieFormatForName(const std::string& path, std::string& refusal);

// A movie being written, one frame at a time and holding no more than one: frames of the
// size given when it was opened, shown `framesPerSecond` a second. Writes straight into the
// file at its path (staging is the caller's). Every call throws MovieError when writing
// fails, e.g. on a full disk.
class Movie {
public:
    virtual ~Movie() = default;
    virtual void AddFrame(const MovieFrame& frame) = 0;
    // Completes and closes the file.
    virtual void Finish() = 0;
};

std::unique_ptr<Movie> OpenMovie(MovieFormat format, const std::string& path, int width, int height,
                                 int framesPerSecond);

// "cannot write 'run.gif': No space left on device".
[[noreturn]] void ThrowMovieProblem(const std::string& path, int error);

}  // namespace kelvane
