#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "FileBuffer.h"

namespace kelvane {

// An output file that appears under its name only when complete: everything is written to
// a temporary file beside it, renamed over the name by Commit. A file never committed
// (an error, an interrupted sweep) is removed, or, if the process dies, left under the
// temporary name only. A name that stands for something other than a regular file (a
// device such as /dev/null, a pipe) is written directly: renaming over it would replace
// it. A symbolic link to a regular file stays a link; its target is replaced and keeps its
// permission bits.
class StagedFile {
public:
    // Where a resumable output collects its content instead of a temporary file: a file
    // that stays when the output is not committed, continued after its first `keepBytes`
    // bytes (what an earlier process wrote and counted).
    struct Working {
        std::string path;
        std::int64_t keepBytes = 0;
    };

    explicit StagedFile(std::string path);
    StagedFile(std::string path, const Working& working);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // False when the file could not be opened (missing folder, no permission, a folder).
    bool IsOpen() const { return descriptor_ >= 0 || closed_; }
    std::ostream& Stream() { return stream_; }
    const std::string& Path() const { return path_; }
    // The errno of the failure that kept the file from opening or from being committed.
    int Error() const { return error_ != 0 ? error_ : buffer_.Error(); }
    // Writes what is buffered; false when a write failed.
    bool Flush() { return stream_.flush() && buffer_.Flush(); }
    // The size of the content so far, after a Flush.
    std::int64_t Bytes() const { return keptBytes_ + buffer_.Written(); }
    // Writes what is buffered and closes the file; false when a write failed. Outputs that
    // are all closed before any is committed never leave one complete beside one that
    // failed.
    bool Close();
    // Closes the temporary file (when still open) and renames it; false (and nothing
    // renamed) when a write failed or the rename did.
    bool Commit();

    // Removes the temporary files that processes no longer running (killed with kill -9)
    // left beside `path`.
    static void RemoveLeftovers(const std::string& path);

    // Removes the temporary files of every StagedFile still open. Safe to call from a
    // signal handler (it only unlinks), so an interrupted command leaves nothing behind.
    static void RemoveTemporariesNow();

private:
    void Open(const Working* working);
    bool MoveIntoPlace();

    std::string path_;
    std::string finalPath_;      // where the complete file goes: the path or a link's target
    std::string temporaryPath_;  // empty when written directly
    bool workingFile_ = false;   // the temporary file is a Working file, kept when not done
    std::int64_t keptBytes_ = 0;
    int descriptor_ = -1;
    int error_ = 0;
    FileBuffer buffer_;
    std::ostream stream_{&buffer_};
    bool closed_ = false;
    bool committed_ = false;
    int slot_ = -1;  // this file's entry among those RemoveTemporariesNow removes
};

// Writes the output at `path` that `make` writes by name into a private scratch file (for a
// library that opens its files itself, such as HDF5's): opened first, so that a path no
// output could take is refused before anything is made, then copied into `path` as a
// StagedFile writes it (beside it and renamed, a device written directly, a link followed,
// the permission bits kept). Returns 0, or the errno of what failed with `path`; what `make`
// throws passes on, and in every failure `path` is left as it was and the scratch removed.
int WriteFromScratch(const std::string& path,
                     const std::function<void(const std::string& scratch)>& make);

}  // namespace kelvane
