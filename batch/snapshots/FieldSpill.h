#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "CompressingBuffer.h"
#include "DecompressingBuffer.h"
#include "FieldLayers.h"

namespace kelvane {

// A run's field layers on their way from the worker thread that computes the run to the
// thread that writes the outputs in run order (HDF5 and the movie encoders are used from
// one thread only). A private file: records of FieldLayers in this machine's byte order,
// zstd-compressed, a few buffers of memory whatever the run's length.
class FieldSpillWriter {
public:
    // Throws SnapshotError when the file cannot be created.
    explicit FieldSpillWriter(const std::string& path);
    ~FieldSpillWriter();
    FieldSpillWriter(const FieldSpillWriter&) = delete;
    FieldSpillWriter& operator=(const FieldSpillWriter&) = delete;

    // Throws SnapshotError when a write fails.
    void Add(const FieldLayers& layers);
    // Completes the file; throws SnapshotError when it cannot.
    void Finish();

private:
    [[noreturn]] void Fail() const;
    std::string path_;
    std::filebuf file_;
    std::unique_ptr<CompressingBuffer> compressing_;
};

class FieldSpillReader {
public:
    // Throws SnapshotError when the file cannot be opened.
    explicit FieldSpillReader(const std::string& path);
    // The next record into `layers`; false at the end. Throws SnapshotError on a damaged or
    // cut-off file.
    bool Next(FieldLayers& layers);

private:
    std::string path_;
    DecompressingBuffer buffer_;
};

}  // namespace kelvane
