#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FieldLayers.h"
#include "Rules.h"

namespace kelvane {

// A failure to write or read a snapshot file; the text names the file and the cause.
class SnapshotError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The run a snapshot group belongs to: its number in its sweep, its seed and its rules.
struct SnapshotRun {
    std::int64_t number = 1;
    std::uint32_t seed = 0;
    Rules rules;
};

// The layout of a snapshot file (HDF5), one group per run, named "run-N":
//
//   /                      attribute "layout" = "kelvane snapshots 1"
//   /run-N                 attributes: run, seed, one per parameter named as its column
//                          (RuleParameters.h: fish_percent, shark_percent, fish_breed,
//                          shark_breed, fasting, variant2), stop_at_extinction (integers)
//     chronon    [k]           int32    the chronon of each snapshot
//     kind       [k, y, x]     uint8    0 empty, 1 fish, 2 shark (as the window draws it)
//     fish_age   [k, y, x]     uint8    0: no fish
//     shark_age  [k, y, x]     uint8    0: no shark
//     fasting    [k, y, x]     int32    the sharks' fasting counters
//     generator  [k, 625]      uint32   the generator's 624 words and how many of them
//                                       were used: the run continues from it exactly
//
// The layers are chunked one snapshot at a time and deflate-compressed (with the shuffle
// filter), so memory stays at one chunk however long the run, and h5py or any HDF5 tool
// reads them.

// Writes snapshots of runs, one group after the other, straight into the file at `path`
// (staging is the caller's). Throws SnapshotError when the file cannot be created or
// written, e.g. on a full disk.
class SnapshotWriter {
public:
    explicit SnapshotWriter(const std::string& path);
    // Goes on with the file an interrupted process wrote at `path`: the groups of the runs
    // `kept` accepts stay, every other group (a run written after the last checkpoint) is
    // removed. The file is then the same bytes as one written without the interruption
    // (every writer places objects by the order of its calls alone, without times). Throws
    // SnapshotError when the file cannot be opened as a snapshot file (a process killed while
    // writing may leave it damaged).
    SnapshotWriter(const std::string& path, const std::function<bool(std::int64_t run)>& kept);
    ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    void BeginRun(const SnapshotRun& run);
    void Add(const FieldLayers& layers);
    void EndRun();
    // Writes everything out and closes the file; also throws when the file cannot be
    // completed.
    void Close();
    // Writes what is buffered to the file, so that what is there holds the runs ended so
    // far (for a checkpoint).
    void Flush();

private:
    struct Open;
    // Creates the file at `path` with the layout attribute.
    void Create(const std::string& path);
    [[noreturn]] void Fail(const char* what) const;
    std::string path_;
    std::unique_ptr<Open> open_;
};

// Reads a snapshot file. Throws SnapshotError when it is no such file or is damaged.
class SnapshotReader {
public:
    explicit SnapshotReader(const std::string& path);
    ~SnapshotReader();
    SnapshotReader(const SnapshotReader&) = delete;
    SnapshotReader& operator=(const SnapshotReader&) = delete;

    // The run numbers the file holds, in increasing order.
    std::vector<std::int64_t> Runs() const;
    SnapshotRun Run(std::int64_t number) const;
    std::vector<std::int32_t> Chronons(std::int64_t number) const;
    // The index-th snapshot of the run (0-based, in the order of Chronons).
    FieldLayers Layers(std::int64_t number, std::size_t index) const;

    // The run numbers of the groups of an open HDF5 file.
    static std::vector<std::int64_t> RunsIn(std::int64_t file);

private:
    struct Open;
    [[noreturn]] void Fail(const std::string& what) const;
    std::string path_;
    std::unique_ptr<Open> open_;
};

// "run-N": the group of run N.
std::string SnapshotGroupName(std::int64_t run);

}  // namespace kelvane
