/*
 * Compresses whatever is written through the streambuf interface into a sink streambuf. Writes
 * collect in the 64 KiB put area input_. Overflow, sync, large xsputn calls and EndFrame drain
 * that area through Take, which hands the bytes to the Encoder, or straight to the sink with
 * Compression::None. The Encoder writes its output in buffer-sized pieces through Emit to
 * sink_.sputn. EndFrame closes the gzip member or zstd frame and then syncs the sink. failed_ is
 * sticky: once any step fails, Take refuses every later write.
 */
#include "CompressingBuffer.h"

#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <vector>

namespace kelvane {

namespace {

// Levels measured on a sweep's long table (4.2 MB, made in 4.1 s of processor time): zlib's
// default (6) gives 17 % in 0.14 s, within 2 % of level 9's size at 60 % of its time; zstd's
// level 9 gives 15 % in 0.12 s, where its default (3) gives 17 % and level 19 12 % in 3.3 s.
constexpr int kGzipLevel = Z_DEFAULT_COMPRESSION;
constexpr int kZstdLevel = 9;
constexpr int kGzipWindowBits = 15 + 16;  // + 16: a gzip header and trailer around the data

}  // namespace

// The compressor of one format with its output buffer. Encode compresses `count` bytes (or
// ends the frame, with `end`), handing full output buffers to `emit`.
struct CompressingBuffer::Encoder {
    Compression compression;
    z_stream gzip{};
    ZSTD_CCtx* zstd = nullptr;
    // One output buffer, reused by every loop pass; emit gets only the filled prefix of it.
    std::vector<char> out = std::vector<char>(1 << 16);

    int level;  // 0: the format's chosen level
    Encoder(Compression c, int l) : compression(c), level(l) {}
    ~Encoder() {
        // Only a gzip encoder ever initialised its z_stream, so only then is there deflate state
        // to end. ZSTD_freeCCtx accepts a null context, which covers the gzip case.
        if (compression == Compression::Gzip) {
            deflateEnd(&gzip);
        }
        ZSTD_freeCCtx(zstd);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool Open() {
        if (compression == Compression::Gzip) {
            // windowBits 31 asks zlib for a gzip wrapper; 8 is zlib's usual memory level.
            return deflateInit2(&gzip, level != 0 ? level : kGzipLevel, Z_DEFLATED, kGzipWindowBits,
                                8, Z_DEFAULT_STRATEGY) == Z_OK;
        }
        zstd = ZSTD_createCCtx();
        // The checksum flag puts a content checksum in each zstd frame, which decoders verify.
        return zstd != nullptr &&
               !ZSTD_isError(ZSTD_CCtx_setParameter(zstd, ZSTD_c_compressionLevel,
                                                    level != 0 ? level : kZstdLevel)) &&
               !ZSTD_isError(ZSTD_CCtx_setParameter(zstd, ZSTD_c_checksumFlag, 1));
    }

    template <typename Emit>
    bool Encode(const char* data, std::size_t count, bool end, Emit&& emit) {
        return compression == Compression::Gzip ? Deflate(data, count, end, emit)
                                                : Zstd(data, count, end, emit);
    }

    template <typename Emit>
    bool Deflate(const char* data, std::size_t count, bool end, Emit& emit) {
        // zlib's next_in is not const, hence the cast; deflate only reads through it.
        gzip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        gzip.avail_in = static_cast<uInt>(count);
        const int flush = end ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            gzip.next_out = reinterpret_cast<Bytef*>(out.data());
            gzip.avail_out = static_cast<uInt>(out.size());
            const int result = deflate(&gzip, flush);
            if (result == Z_STREAM_ERROR) {
                return false;
            }
            // Every pass emits what deflate produced, which may be zero bytes; Emit accepts that.
            if (!emit(out.data(), out.size() - gzip.avail_out)) {
                return false;
            }
            // When ending, loop until the member is complete. Otherwise stop once all input is
            // taken and the output buffer was not filled: a full buffer may mean deflate still
            // holds output.
            if (end ? result == Z_STREAM_END : gzip.avail_in == 0 && gzip.avail_out != 0) {
                break;
            }
        }
        return !end || deflateReset(&gzip) == Z_OK;  // the next byte starts a new member
    }

    template <typename Emit>
    bool Zstd(const char* data, std::size_t count, bool end, Emit& emit) {
        ZSTD_inBuffer input{data, count, 0};
        for (;;) {
            ZSTD_outBuffer output{out.data(), out.size(), 0};
            const std::size_t left =
                ZSTD_compressStream2(zstd, &output, &input, end ? ZSTD_e_end : ZSTD_e_continue);
            if (ZSTD_isError(left) || !emit(out.data(), output.pos)) {
                return false;
            }
            // When ending, 0 means the frame is fully flushed. Otherwise it is enough that all
            // input is taken, because ZSTD_e_continue may keep data inside the context until a
            // later call.
            if (end ? left == 0 : input.pos == input.size) {
                return true;
            }
        }
    }
};

CompressingBuffer::CompressingBuffer(Compression compression, std::streambuf& sink, int level)
    : compression_(compression), sink_(sink) {
    if (compression_ != Compression::None) {
        encoder_ = std::make_unique<Encoder>(compression_, level);
        // A failed Open sets failed_, so every later write is refused.
        failed_ = !encoder_->Open();
    }
    ResetPut();
}

CompressingBuffer::~CompressingBuffer() = default;

bool CompressingBuffer::Emit(const char* data, std::size_t count) {
    // A short write to the sink counts as a failure; an empty piece always succeeds.
    return count == 0 || sink_.sputn(data, static_cast<std::streamsize>(count)) ==
                             static_cast<std::streamsize>(count);
}

bool CompressingBuffer::Take(const char* data, std::size_t count) {
    if (failed_) {
        return false;
    }
    // Zero bytes do not open a frame, so an EndFrame that follows writes nothing.
    if (count == 0) {
        return true;
    }
    bytesIn_ += static_cast<std::int64_t>(count);
    frameOpen_ = true;
    auto emit = [this](const char* bytes, std::size_t size) { return Emit(bytes, size); };
    failed_ = encoder_ ? !encoder_->Encode(data, count, false, emit) : !emit(data, count);
    return !failed_;
}

bool CompressingBuffer::Drain() {
    // The count is taken before ResetPut moves the put pointer back. ResetPut only resets the
    // pointers, so input_ still holds the bytes that Take reads.
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    ResetPut();
    return Take(input_.data(), pending);
}

int CompressingBuffer::sync() {
    return Drain() ? 0 : -1;
}

CompressingBuffer::int_type CompressingBuffer::overflow(int_type c) {
    if (!Drain()) {
        return traits_type::eof();
    }
    // Drain left the put area empty, so there is room for c.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize CompressingBuffer::xsputn(const char* data, std::streamsize count) {
    // Data that fits is only copied. Larger data first drains what is pending and then goes
    // straight to Take uncopied, which keeps the bytes in order.
    if (count <= epptr() - pptr()) {
        std::memcpy(pptr(), data, static_cast<std::size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    return Drain() && Take(data, static_cast<std::size_t>(count)) ? count : 0;
}

bool CompressingBuffer::EndFrame() {
    if (!Drain()) {
        return false;
    }
    // frameOpen_ is false when nothing was taken since the last frame, so no empty frame is
    // written. Without an encoder there is nothing to close, and only the sink is synced.
    if (frameOpen_ && encoder_) {
        auto emit = [this](const char* bytes, std::size_t size) { return Emit(bytes, size); };
        failed_ = !encoder_->Encode(nullptr, 0, true, emit);
    }
    frameOpen_ = false;
    failed_ = failed_ || sink_.pubsync() != 0;
    return !failed_;
}

}  // namespace kelvane
