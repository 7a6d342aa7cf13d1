/*
 * Chooses a movie writer from the file name's suffix and builds the MovieError text that the
 * writers throw.
 */
#include "Movie.h"

#include <cstring>

#include "GifMovie.h"
#include "WebmMovie.h"

namespace kelvane {

std::optional<MovieFormat> MovieFormatForName(const std::string& path, std::string& refusal) {
    // The suffix runs from the last dot and is compared exactly, so 'run.GIF' is refused, and a
    // name without a dot is refused with an empty suffix.
    const std::size_t dot = path.rfind('.');
    const std::string suffix = dot == std::string::npos ? "" : path.substr(dot);
    if (suffix == ".gif") {
        return MovieFormat::Gif;
    }
    if (suffix == ".webm") {
        return MovieFormat::Webm;
    }
    refusal = "a movie is written as .gif or .webm, not '" + suffix + "'";
    return std::nullopt;
}

std::unique_ptr<Movie> OpenMovie(MovieFormat format, const std::string& path, int width, int height,
                                 int framesPerSecond) {
    // Any format other than Gif opens the WebM writer.
    if (format == MovieFormat::Gif) {
        return std::make_unique<GifMovie>(path, width, height, framesPerSecond);
    }
    return std::make_unique<WebmMovie>(path, width, height, framesPerSecond);
}

void ThrowMovieProblem(const std::string& path, int error) {
    // strerror supplies the cause, such as a full disk.
    throw MovieError("cannot write '" + path + "': " + std::strerror(error));
}

}  // namespace kelvane
