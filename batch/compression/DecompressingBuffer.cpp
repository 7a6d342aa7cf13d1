/*
 * Reads a file through a POSIX descriptor and serves it as text through underflow. The constructor
 * reads the first bytes and picks the format by its magic number. ReadRaw refills raw_, moving
 * unread bytes to the front and staying within the optional byte limit left_. underflow runs the
 * Decoder from raw_ into text_, which becomes the get area, or copies raw_ into text_ for a plain
 * file. The decoder's inFrame flag tells whether the input stopped inside a frame. Fail keeps the
 * first problem and stops all further reading.
 */
#include "DecompressingBuffer.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelvane {

namespace {

// windowBits 31 accepts only gzip-wrapped data, not a raw zlib stream.
constexpr int kGzipOnlyWindowBits = 15 + 16;

// Returns false when there are fewer bytes than the magic, so a very short file reads as plain.
bool StartsWith(const char* data, std::size_t size, std::initializer_list<unsigned char> magic) {
    if (size < magic.size()) {
        return false;
    }
    std::size_t i = 0;
    for (const unsigned char byte : magic) {
        if (static_cast<unsigned char>(data[i++]) != byte) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The decompressor of one format. Decode turns input into text and says how much of each
// it used; `inFrame` tells whether the input so far ends inside a frame.
struct DecompressingBuffer::Decoder {
    Compression format;
    z_stream gzip{};
    ZSTD_DCtx* zstd = nullptr;
    bool inFrame = false;

    explicit Decoder(Compression f) : format(f) {}
    ~Decoder() {
        if (format == Compression::Gzip) {
            inflateEnd(&gzip);
        }
        ZSTD_freeDCtx(zstd);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool Open() {
        if (format == Compression::Gzip) {
            return inflateInit2(&gzip, kGzipOnlyWindowBits) == Z_OK;
        }
        zstd = ZSTD_createDCtx();
        return zstd != nullptr;
    }

    // Decodes from in[0, inSize) into out[0, outSize); returns false with `problem` set on
    // corrupt data.
    bool Decode(const char* in, std::size_t inSize, char* out, std::size_t outSize,
                std::size_t& used, std::size_t& made, std::string& problem) {
        if (format == Compression::Gzip) {
            gzip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
            gzip.avail_in = static_cast<uInt>(inSize);
            gzip.next_out = reinterpret_cast<Bytef*>(out);
            gzip.avail_out = static_cast<uInt>(outSize);
            const int result = inflate(&gzip, Z_NO_FLUSH);
            // used and made are set before the result is examined, so the caller advances past the
            // input even when a member ends.
            used = inSize - gzip.avail_in;
            made = outSize - gzip.avail_out;
            if (result == Z_STREAM_END) {
                inFrame = false;
                inflateReset(&gzip);  // a further member may follow
                return true;
            }
            // Z_BUF_ERROR only means no progress was possible with this input; the caller reads
            // more and decides whether the data is cut off.
            if (result != Z_OK && result != Z_BUF_ERROR) {
                problem = std::string("corrupt gzip data (") +
                          (gzip.msg != nullptr ? gzip.msg : "unreadable") + ")";
                return false;
            }
            // Once any byte of a member is taken or made, the input counts as inside a frame until
            // Z_STREAM_END.
            inFrame = inFrame || used > 0 || made > 0;
            return true;
        }
        ZSTD_inBuffer input{in, inSize, 0};
        ZSTD_outBuffer output{out, outSize, 0};
        const std::size_t result = ZSTD_decompressStream(zstd, &output, &input);
        used = input.pos;
        made = output.pos;
        if (ZSTD_isError(result)) {
            problem = std::string("corrupt zstd data (") + ZSTD_getErrorName(result) + ")";
            return false;
        }
        // ZSTD_decompressStream returns 0 only when a frame is fully decoded and flushed; any
        // other value means the frame needs more input or more output room.
        inFrame = result != 0;
        return true;
    }
};

DecompressingBuffer::DecompressingBuffer(const std::string& path, std::int64_t limit)
    : left_(limit) {
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) {
        // The descriptor stays -1, so underflow returns end of file at once.
        openError_ = errno;
        return;
    }
    // ReadRaw may return fewer bytes than asked, so it is repeated until the 4 bytes of the longer
    // magic are in or the file ends.
    while (rawEnd_ < 4 && ReadRaw()) {
    }
    const char* start = raw_.data() + rawBegin_;
    const std::size_t size = rawEnd_ - rawBegin_;
    if (StartsWith(start, size, {0x1F, 0x8B})) {
        format_ = Compression::Gzip;
    } else if (StartsWith(start, size, {0x28, 0xB5, 0x2F, 0xFD})) {
        format_ = Compression::Zstd;
    }
    if (format_ != Compression::None) {
        decoder_ = std::make_unique<Decoder>(format_);
        if (!decoder_->Open()) {
            Fail("cannot start the decompressor");
        }
    }
    // An empty get area makes the first read call underflow.
    setg(text_.data(), text_.data(), text_.data());
}

DecompressingBuffer::~DecompressingBuffer() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool DecompressingBuffer::Fail(std::string problem) {
    // Only the first problem is kept, since later ones follow from it.
    if (problem_.empty()) {
        problem_ = std::move(problem);
    }
    // Setting rawDone_ makes ReadRaw refuse any further reads after a failure.
    rawDone_ = true;
    return false;
}

bool DecompressingBuffer::ReadRaw() {
    if (rawDone_) {
        return false;
    }
    // Unread bytes move to the front, so that a decoder waiting for more finds them whole.
    std::memmove(raw_.data(), raw_.data() + rawBegin_, rawEnd_ - rawBegin_);
    rawEnd_ -= rawBegin_;
    rawBegin_ = 0;
    std::size_t room = raw_.size() - rawEnd_;
    if (left_ >= 0) {
        room = std::min(room, static_cast<std::size_t>(left_));
    }
    // No room arises either from the limit being spent, which ends reading, or from raw_ already
    // being full of unread bytes, which does not.
    if (room == 0) {
        rawDone_ = left_ == 0;
        return false;
    }
    for (;;) {
        const ssize_t got = ::read(descriptor_, raw_.data() + rawEnd_, room);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Fail(std::strerror(errno));
        }
        if (got == 0) {
            rawDone_ = true;
            return false;
        }
        rawEnd_ += static_cast<std::size_t>(got);
        if (left_ >= 0) {
            // With a limit, left_ counts down, so reading stops at exactly `limit` stored bytes.
            left_ -= got;
        }
        return true;
    }
}

DecompressingBuffer::int_type DecompressingBuffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    // After a failed open or any problem the text ends here.
    if (descriptor_ < 0 || !problem_.empty()) {
        return traits_type::eof();
    }
    std::size_t made = 0;
    // The loop repeats because a decode step may take input, such as a header, and make no text.
    while (made == 0) {
        // The raw bytes are used up and the file has ended: inside a frame the data is cut off,
        // otherwise the text ends normally.
        if (rawBegin_ == rawEnd_ && !ReadRaw()) {
            if (decoder_ && decoder_->inFrame) {
                Fail(std::string(format_ == Compression::Gzip ? "gzip" : "zstd") +
                     " data cut off before its end");
            }
            return traits_type::eof();
        }
        if (!decoder_) {
            // A plain file is copied as it is, at most one text buffer per call.
            made = std::min(text_.size(), rawEnd_ - rawBegin_);
            std::memcpy(text_.data(), raw_.data() + rawBegin_, made);
            rawBegin_ += made;
            break;
        }
        std::size_t used = 0;
        std::string problem;
        if (!decoder_->Decode(raw_.data() + rawBegin_, rawEnd_ - rawBegin_, text_.data(),
                              text_.size(), used, made, problem)) {
            Fail(problem);
            return traits_type::eof();
        }
        rawBegin_ += used;
        // No progress means the decoder needs more bytes than raw_ holds; ReadRaw moves the
        // leftover bytes to the front and adds more after them.
        if (used == 0 && made == 0 && !ReadRaw()) {
            // The decoder wants more than is left of the file.
            if (decoder_->inFrame || rawBegin_ != rawEnd_) {
                Fail(std::string(format_ == Compression::Gzip ? "gzip" : "zstd") +
                     " data cut off before its end");
            }
            return traits_type::eof();
        }
    }
    // The get area becomes the `made` bytes just produced.
    setg(text_.data(), text_.data(), text_.data() + made);
    return traits_type::to_int_type(*gptr());
}

}  // namespace kelvane
