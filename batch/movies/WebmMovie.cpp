/*
 * Encodes frames with libvpx's VP9 encoder and packs the packets into a WebM (Matroska) file by
 * hand. The constructor writes the EBML header, the segment info and the track once, leaving the
 * segment's size and the duration as placeholders. AddFrame converts each palette frame to I420,
 * encodes it, and writes each packet as a SimpleBlock in the open cluster; a new cluster starts at
 * each key frame. Finish drains the encoder, then seeks back to patch the last cluster's size, the
 * segment's size and the duration, so the file is complete only after Finish. Element builds the
 * small elements in memory, with 8-byte sizes so they can be overwritten in place.
 */
#include "WebmMovie.h"

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kelvane {

namespace {

// Matroska's element identifiers, as written (their length marker included).
constexpr std::uint32_t kEbml = 0x1A45DFA3, kEbmlVersion = 0x4286, kEbmlReadVersion = 0x42F7,
                        kEbmlMaxIdLength = 0x42F2, kEbmlMaxSizeLength = 0x42F3, kDocType = 0x4282,
                        kDocTypeVersion = 0x4287, kDocTypeReadVersion = 0x4285,
                        kSegment = 0x18538067, kInfo = 0x1549A966, kTimecodeScale = 0x2AD7B1,
                        kDuration = 0x4489, kMuxingApp = 0x4D80, kWritingApp = 0x5741,
                        kTracks = 0x1654AE6B, kTrackEntry = 0xAE, kTrackNumber = 0xD7,
                        kTrackUid = 0x73C5, kTrackType = 0x83, kCodecId = 0x86, kVideo = 0xE0,
                        kPixelWidth = 0xB0, kPixelHeight = 0xBA, kCluster = 0x1F43B675,
                        kTimecode = 0xE7, kSimpleBlock = 0xA3;
constexpr std::int64_t kMillisecondsPerTick = 1;            // timecodes in milliseconds
// The 0x01 first byte announces an 8-byte size, and a value of all ones there means the size is
// unknown.
constexpr std::uint64_t kUnknownSize = 0x01FFFFFFFFFFFFFF;  // 8-byte size, filled in later
// A key frame (and so a cluster) every 30 s of playing: seeking stays quick, and a block's
// 16-bit timecode within its cluster never overflows.
constexpr int kSecondsPerKeyFrame = 30;

// An element being built in memory (the small ones: header, info, tracks, a block head).
class Element {
public:
    // Writes the id's bytes from the top and skips zero bytes: 0x4286 gives two bytes, and
    // 0x1A45DFA3 gives four.
    void Id(std::uint32_t id) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            if ((id >> shift) != 0) {
                bytes.push_back(static_cast<std::uint8_t>(id >> shift));
            }
        }
    }
    // A size in 8 bytes: fixed length, so it can be filled in afterwards.
    void Size8(std::uint64_t size) {
        // The bit 1 << 56 makes the first byte 0x01, the marker of an 8-byte size, so size 10
        // becomes 01 00 00 00 00 00 00 0A. kUnknownSize already carries the marker.
        const std::uint64_t marked = size == kUnknownSize ? size : (std::uint64_t{1} << 56) | size;
        for (int shift = 56; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(marked >> shift));
        }
    }
    void Unsigned(std::uint32_t id, std::uint64_t value) {
        Id(id);
        int length = 1;
        // Uses the fewest bytes that hold the value, at least one: 1 is written as 0x81 0x01, and
        // 1000000 as 0x83 0x0F 0x42 0x40.
        while (length < 8 && (value >> (8 * length)) != 0) {
            ++length;
        }
        bytes.push_back(static_cast<std::uint8_t>(0x80 | length));
        for (int i = length - 1; i >= 0; --i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    void Text(std::uint32_t id, const std::string& text) {
        Id(id);
        bytes.push_back(static_cast<std::uint8_t>(0x80 | text.size()));  // short texts only
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    void Float(std::uint32_t id, double value) {
        Id(id);
        // 0x88 is a one-byte size of 8, followed by the big-endian IEEE bits.
        bytes.push_back(0x88);
        const auto bits = std::bit_cast<std::uint64_t>(value);
        for (int shift = 56; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
    }
    void Nested(std::uint32_t id, const Element& inner) {
        Id(id);
        // A nested element's size always takes 8 bytes, and the offsets WriteHeader computes count
        // on that.
        Size8(inner.bytes.size());
        bytes.insert(bytes.end(), inner.bytes.begin(), inner.bytes.end());
    }
    std::vector<std::uint8_t> bytes;
};

// Returns only the 8 value bytes of a float, for overwriting the duration in place.
std::vector<std::uint8_t> Float8(double value) {
    Element e;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int shift = 56; shift >= 0; shift -= 8) {
        e.bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return e.bytes;
}

std::vector<std::uint8_t> Size8Bytes(std::uint64_t size) {
    Element e;
    e.Size8(size);
    return e.bytes;
}

// BT.601 studio range, as players expect of VP9 without further colour information.
std::uint8_t Luma(std::uint32_t rgb) {
    const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    // White gives ((220 * 255 + 128) >> 8) + 16 = 235, and black gives 16.
    return static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
// The coefficients sum to zero, so every grey, including white and black, gives 128, as ChromaV
// does too.
std::uint8_t ChromaU(std::uint32_t rgb) {
    const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    return static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
std::uint8_t ChromaV(std::uint32_t rgb) {
    const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    return static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

}  // namespace

struct WebmMovie::Encoder {
    vpx_codec_ctx_t codec{};
    vpx_image_t image{};
    bool open = false;
    // Only an encoder that started is destroyed, together with its image.
    ~Encoder() {
        if (open) {
            vpx_codec_destroy(&codec);
            vpx_img_free(&image);
        }
    }
};

WebmMovie::WebmMovie(const std::string& path, int width, int height, int framesPerSecond)
    : path_(path),
      width_(width),
      height_(height),
      framesPerSecond_(std::max(framesPerSecond, 1)),
      encoder_(std::make_unique<Encoder>()) {
    errno = 0;
    // The file is opened before the encoder, so a bad path throws with its errno.
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        Fail(errno);
    }
    vpx_codec_enc_cfg_t config{};
    vpx_codec_iface_t* vp9 = vpx_codec_vp9_cx();
    if (vpx_codec_enc_config_default(vp9, &config, 0) != VPX_CODEC_OK) {
        throw MovieError("cannot write '" + path_ + "': the VP9 encoder is not available");
    }
    config.g_w = static_cast<unsigned>(width);
    config.g_h = static_cast<unsigned>(height);
    // The time base is one frame, so pts counts frames and each frame lasts one tick.
    config.g_timebase = {1, framesPerSecond_};
    config.g_threads = 1;  // each run stays on its thread, and the bytes do not vary
    // One quality for every frame: a field changes nearly everywhere from one chronon to the
    // next, so a bit-rate target would starve the busy frames into smeared cells.
    config.rc_end_usage = VPX_Q;
    config.rc_min_quantizer = 0;
    config.rc_max_quantizer = 63;
    // kf_max_dist counts frames: 10 frames a second put key frames no more than 300 frames apart.
    config.kf_max_dist = static_cast<unsigned>(framesPerSecond_ * kSecondsPerKeyFrame);
    config.g_lag_in_frames = 0;  // a frame in, its packet out: one frame held
    // I420 with 2-aligned planes gives full-size luma and half-size U and V planes.
    if (vpx_img_alloc(&encoder_->image, VPX_IMG_FMT_I420, config.g_w, config.g_h, 2) == nullptr ||
        vpx_codec_enc_init(&encoder_->codec, vp9, &config, 0) != VPX_CODEC_OK) {
        throw MovieError("cannot write '" + path_ + "': the VP9 encoder does not start");
    }
    // From here on, the destructor releases the codec and the image.
    encoder_->open = true;
    // Flat colours on a grid are screen content; level 34 is the coarsest at which every
    // cell's centre still decodes nearest its own colour (checked frame by frame on long
    // runs), and about a fifth of the bytes of near-lossless coding.
    vpx_codec_control(&encoder_->codec, VP9E_SET_TUNE_CONTENT, VP9E_CONTENT_SCREEN);
    vpx_codec_control(&encoder_->codec, VP8E_SET_CQ_LEVEL, 34);
    vpx_codec_control(&encoder_->codec, VP9E_SET_AQ_MODE, 0);  // every cell alike
    vpx_codec_control(&encoder_->codec, VP8E_SET_CPUUSED, 9);  // the fastest real-time speed
    // The header must come before any frame's clusters.
    WriteHeader();
}

WebmMovie::~WebmMovie() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

// An errno of 0 is reported as EIO.
void WebmMovie::Fail(int error) const {
    ThrowMovieProblem(path_, error != 0 ? error : EIO);
}

void WebmMovie::Write(const void* data, std::size_t size) {
    errno = 0;
    // A short write throws through Fail, and an empty write is skipped.
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) {
        Fail(errno);
    }
}

void WebmMovie::Patch(long at, const std::vector<std::uint8_t>& bytes) {
    errno = 0;
    // The current end is remembered so that writing resumes there after the patch.
    const long end = std::ftell(file_);
    if (std::fseek(file_, at, SEEK_SET) != 0) {
        Fail(errno);
    }
    Write(bytes.data(), bytes.size());
    if (std::fseek(file_, end, SEEK_SET) != 0) {
        Fail(errno);
    }
}

void WebmMovie::WriteHeader() {
    Element ebml;
    ebml.Unsigned(kEbmlVersion, 1);
    ebml.Unsigned(kEbmlReadVersion, 1);
    ebml.Unsigned(kEbmlMaxIdLength, 4);
    ebml.Unsigned(kEbmlMaxSizeLength, 8);
    ebml.Text(kDocType, "webm");
    ebml.Unsigned(kDocTypeVersion, 2);
    ebml.Unsigned(kDocTypeReadVersion, 2);
    Element head;
    head.Nested(kEbml, ebml);
    // The segment's size stays unknown until Finish patches it; segmentStart_ is the offset just
    // past those 8 size bytes.
    head.Id(kSegment);
    head.Size8(kUnknownSize);
    Write(head.bytes.data(), head.bytes.size());
    segmentStart_ = std::ftell(file_);

    Element info;
    info.Unsigned(kTimecodeScale, 1000000 * kMillisecondsPerTick);
    // This is the offset of the duration's 8 value bytes inside info, after its 2-byte id and its
    // 1-byte size.
    const std::size_t durationValue = info.bytes.size() + 3;  // after its id and size bytes
    info.Float(kDuration, 0);
    info.Text(kMuxingApp, "kelvane-batch");
    info.Text(kWritingApp, "kelvane-batch");
    Element video;
    video.Unsigned(kPixelWidth, static_cast<std::uint64_t>(width_));
    video.Unsigned(kPixelHeight, static_cast<std::uint64_t>(height_));
    Element track;
    track.Unsigned(kTrackNumber, 1);
    track.Unsigned(kTrackUid, 1);
    track.Unsigned(kTrackType, 1);  // video
    track.Text(kCodecId, "V_VP9");
    track.Nested(kVideo, video);
    Element tracks;
    tracks.Nested(kTrackEntry, track);
    Element top;
    top.Nested(kInfo, info);
    // Info is the segment's first child, starting at segmentStart_, so its 4-byte id and 8-byte
    // size come before its contents.
    durationAt_ = segmentStart_ + 4 + 8 + static_cast<long>(durationValue);  // info: id, size
    top.Nested(kTracks, tracks);
    Write(top.bytes.data(), top.bytes.size());
}

void WebmMovie::BeginCluster(std::int64_t timecode) {
    EndCluster();
    Element cluster;
    cluster.Id(kCluster);
    cluster.Size8(kUnknownSize);
    Write(cluster.bytes.data(), cluster.bytes.size());
    // The offset of the 8 size bytes just written, which EndCluster patches.
    clusterSizeAt_ = std::ftell(file_) - 8;
    clusterTimecode_ = timecode;
    Element code;
    code.Unsigned(kTimecode, static_cast<std::uint64_t>(timecode));
    Write(code.bytes.data(), code.bytes.size());
}

void WebmMovie::EndCluster() {
    if (clusterSizeAt_ < 0) {
        return;
    }
    const long end = std::ftell(file_);
    // The cluster's size counts everything after its size field: the timecode element and all of
    // its blocks.
    Patch(clusterSizeAt_, Size8Bytes(static_cast<std::uint64_t>(end - clusterSizeAt_ - 8)));
    // -1 marks that no cluster is open, which WritePackets checks before the first packet.
    clusterSizeAt_ = -1;
}

void WebmMovie::WritePackets(bool flushing) {
    vpx_codec_iter_t iterator = nullptr;
    while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&encoder_->codec, &iterator)) {
        if (packet->kind != VPX_CODEC_CX_FRAME_PKT) {
            continue;
        }
        // Converts the frame index to milliseconds: pts 7 at 10 frames a second is 700.
        const std::int64_t timecode = packet->data.frame.pts * 1000 / framesPerSecond_;
        const bool key = (packet->data.frame.flags & VPX_FRAME_IS_KEY) != 0;
        // A new cluster starts at each key frame, at the first packet, and after 30000 ms. The
        // relative timecode therefore stays at most 30000 and fits the block's 16 signed bits.
        if (key || clusterSizeAt_ < 0 || timecode - clusterTimecode_ > 30000) {
            BeginCluster(timecode);
        }
        const auto relative = static_cast<std::int16_t>(timecode - clusterTimecode_);
        Element block;
        block.Id(kSimpleBlock);
        // Four bytes precede the frame: the track number as a one-byte EBML number, the 16-bit
        // relative timecode and the flags.
        block.Size8(4 + packet->data.frame.sz);
        block.bytes.push_back(0x81);  // track 1
        block.bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(relative) >> 8));
        block.bytes.push_back(static_cast<std::uint8_t>(relative));
        // Flag 0x80 marks a key frame.
        block.bytes.push_back(key ? 0x80 : 0x00);
        Write(block.bytes.data(), block.bytes.size());
        Write(packet->data.frame.buf, packet->data.frame.sz);
        lastTimecode_ = timecode;
    }
    (void)flushing;
}

void WebmMovie::AddFrame(const MovieFrame& frame) {
    vpx_image_t& image = encoder_->image;
    const auto& palette = MoviePalette();
    for (int y = 0; y < height_; ++y) {
        // The frame must have the width and height the movie was opened with.
        const std::uint8_t* row = frame.pixels.data() + static_cast<std::size_t>(y * width_);
        unsigned char* luma = image.planes[VPX_PLANE_Y] + y * image.stride[VPX_PLANE_Y];
        for (int x = 0; x < width_; ++x) {
            luma[x] = Luma(palette[row[x]]);
        }
    }
    // Colour at half resolution: the mean of each 2 x 2 block's colours.
    for (int y = 0; y < height_ / 2; ++y) {
        unsigned char* u = image.planes[VPX_PLANE_U] + y * image.stride[VPX_PLANE_U];
        unsigned char* v = image.planes[VPX_PLANE_V] + y * image.stride[VPX_PLANE_V];
        for (int x = 0; x < width_ / 2; ++x) {
            int sumU = 0, sumV = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const std::uint32_t rgb = palette[frame.pixels[static_cast<std::size_t>(
                        (2 * y + dy) * width_ + 2 * x + dx)]];
                    sumU += ChromaU(rgb);
                    sumV += ChromaV(rgb);
                }
            }
            // These are rounded means of four values. Odd widths or heights would leave a last row
            // or column out; FieldPicture rounds its sizes up to even.
            u[x] = static_cast<unsigned char>((sumU + 2) / 4);
            v[x] = static_cast<unsigned char>((sumV + 2) / 4);
        }
    }
    // The frame's index is its pts, and each frame lasts one tick.
    if (vpx_codec_encode(&encoder_->codec, &image, frames_, 1, 0, VPX_DL_REALTIME) !=
        VPX_CODEC_OK) {
        throw MovieError("cannot write '" + path_ + "': VP9 encoding failed");
    }
    ++frames_;
    WritePackets(false);
}

void WebmMovie::Finish() {
    // A null image flushes the encoder of the packets it still holds.
    if (vpx_codec_encode(&encoder_->codec, nullptr, frames_, 1, 0, VPX_DL_REALTIME) !=
        VPX_CODEC_OK) {
        throw MovieError("cannot write '" + path_ + "': VP9 encoding failed");
    }
    WritePackets(true);
    // Patches the size of the last cluster.
    EndCluster();
    const long end = std::ftell(file_);
    // segmentStart_ - 8 is the segment's size field, and the size counts every byte after it.
    Patch(segmentStart_ - 8, Size8Bytes(static_cast<std::uint64_t>(end - segmentStart_)));
    // The duration is in whole milliseconds: 25 frames at 10 a second give 2500.
    Patch(durationAt_, Float8(static_cast<double>(frames_ * 1000 / framesPerSecond_)));
    errno = 0;
    // file_ is nulled first, so the destructor does not close the file again after a throw.
    std::FILE* file = std::exchange(file_, nullptr);
    if (std::fflush(file) != 0) {
        // The flush's errno is kept before fclose, which could overwrite it.
        const int error = errno;
        std::fclose(file);
        Fail(error);
    }
    if (std::fclose(file) != 0) {
        Fail(errno);
    }
}

}  // namespace kelvane
