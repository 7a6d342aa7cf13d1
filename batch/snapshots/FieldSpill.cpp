/*
 * Streams FieldLayers records through a private zstd-compressed file. Each record is an edge and
 * chronon header followed by the layers and generator state, raw in this machine's byte order. The
 * reader uses that header to size the layers before filling them. A writer takes Add calls and
 * then Finish; a reader returns records from Next until it reports false. Every failure becomes a
 * SnapshotError that names the path.
 */
#include "FieldSpill.h"

#include <cerrno>
#include <cstring>

#include "SnapshotFile.h"

namespace kelvane {

namespace {

template <typename T>
bool Put(std::streambuf& out, const T* data, std::size_t count) {
    // Only a transfer of every byte counts as success. Put and Get must move the same fields in
    // the same order, or every later record is misframed.
    const auto bytes = static_cast<std::streamsize>(count * sizeof(T));
    return out.sputn(reinterpret_cast<const char*>(data), bytes) == bytes;
}

template <typename T>
bool Get(std::streambuf& in, T* data, std::size_t count) {
    const auto bytes = static_cast<std::streamsize>(count * sizeof(T));
    return in.sgetn(reinterpret_cast<char*>(data), bytes) == bytes;
}

}  // namespace

FieldSpillWriter::FieldSpillWriter(const std::string& path) : path_(path) {
    // errno is cleared so that Fail reports the reason for this open only, falling back to EIO
    // when the open failed without setting one.
    errno = 0;
    if (file_.open(path, std::ios::out | std::ios::binary | std::ios::trunc) == nullptr) {
        Fail();
    }
    // zstd's fastest level: the file lives until its run is delivered, and a stronger
    // level's tables cost more to set up per run than they save.
    compressing_ = std::make_unique<CompressingBuffer>(Compression::Zstd, file_, 1);
}

FieldSpillWriter::~FieldSpillWriter() = default;

void FieldSpillWriter::Fail() const {
    throw SnapshotError("cannot write '" + path_ + "': " + std::strerror(errno != 0 ? errno : EIO));
}

void FieldSpillWriter::Add(const FieldLayers& layers) {
    const std::int32_t head[2] = {layers.edge, layers.chronon};
    const std::size_t cells = layers.Cells();
    CompressingBuffer& out = *compressing_;
    // The four layer vectors must each hold edge * edge items, since Cells() is derived from edge
    // alone. The generator follows as its recurrence words, then used.
    if (!Put(out, head, 2) || !Put(out, layers.kind.data(), cells) ||
        !Put(out, layers.fishAge.data(), cells) || !Put(out, layers.sharkAge.data(), cells) ||
        !Put(out, layers.fasting.data(), cells) ||
        !Put(out, layers.generator.recurrence.data(), layers.generator.recurrence.size()) ||
        !Put(out, &layers.generator.used, 1)) {
        Fail();
    }
}

void FieldSpillWriter::Finish() {
    errno = 0;
    if (!compressing_->EndFrame() || file_.close() == nullptr) {
        Fail();
    }
}

FieldSpillReader::FieldSpillReader(const std::string& path) : path_(path), buffer_(path) {
    if (buffer_.OpenError() != 0) {
        throw SnapshotError("cannot read '" + path_ + "': " + std::strerror(buffer_.OpenError()));
    }
}

bool FieldSpillReader::Next(FieldLayers& layers) {
    std::int32_t head[2] = {0, 0};
    const auto got = buffer_.sgetn(reinterpret_cast<char*>(head), sizeof head);
    // Zero bytes with no problem reported is a clean end between records. Any short header, or an
    // edge outside 1..MaxFieldSize, falls through to the throw.
    if (got == 0 && buffer_.Problem().empty()) {
        return false;
    }
    const bool headWhole =
        got == static_cast<std::streamsize>(sizeof head) && head[0] >= 1 && head[0] <= MaxFieldSize;
    if (headWhole) {
        layers.edge = head[0];
        layers.chronon = head[1];
        const std::size_t cells = layers.Cells();
        layers.kind.resize(cells);
        layers.fishAge.resize(cells);
        layers.sharkAge.resize(cells);
        layers.fasting.resize(cells);
        if (Get(buffer_, layers.kind.data(), cells) && Get(buffer_, layers.fishAge.data(), cells) &&
            Get(buffer_, layers.sharkAge.data(), cells) &&
            Get(buffer_, layers.fasting.data(), cells) &&
            Get(buffer_, layers.generator.recurrence.data(), layers.generator.recurrence.size()) &&
            Get(buffer_, &layers.generator.used, 1)) {
            return true;
        }
    }
    throw SnapshotError("cannot read '" + path_ + "': " +
                        (buffer_.Problem().empty() ? "a record cut off" : buffer_.Problem()));
}

}  // namespace kelvane
