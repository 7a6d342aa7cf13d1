#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Movie.h"

namespace kelvane {

// A movie as WebM: frames encoded as VP9 by libvpx and stored in the WebM container (a
// Matroska subset). The container is written here, element by element: Debian's libwebm
// package ships its reader's headers only. One video track; a cluster for each key frame,
// whose size, like the segment's and the duration, is filled in when it is complete, so a
// finished file is seekable and states its length.
class WebmMovie final : public Movie {
public:
    WebmMovie(const std::string& path, int width, int height, int framesPerSecond);
    ~WebmMovie() override;
    void AddFrame(const MovieFrame& frame) override;
    void Finish() override;

private:
    struct Encoder;
    void WriteHeader();
    void WritePackets(bool flushing);
    void BeginCluster(std::int64_t timecode);
    void EndCluster();
    void Write(const void* data, std::size_t size);
    void Patch(long at, const std::vector<std::uint8_t>& bytes);
    [[noreturn]] void Fail(int error) const;

    std::string path_;
    std::FILE* file_ = nullptr;
    int width_;
    int height_;
    int framesPerSecond_;
    std::unique_ptr<Encoder> encoder_;
    std::int64_t frames_ = 0;
    long segmentStart_ = 0;    // first byte of the segment's content
    long durationAt_ = 0;      // where the duration's value is
    long clusterSizeAt_ = -1;  // where the open cluster's size is, -1: none open
    std::int64_t clusterTimecode_ = 0;
    std::int64_t lastTimecode_ = 0;
};

}  // namespace kelvane
