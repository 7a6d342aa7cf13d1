#pragma once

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
    explicit StagedFile(std::string path);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // False when the file cannot be written (missing folder, no permission, a folder).
    bool IsOpen() const { return descriptor_ >= 0 || closed_; }
    std::ostream& Stream() { return stream_; }
    const std::string& Path() const { return path_; }
    // The errno of the failure that kept the file from opening or from being committed.
    int Error() const { return error_ != 0 ? error_ : buffer_.Error(); }
    // Writes what is buffered and closes the file; false when a write failed. Outputs that
    // are all closed before any is committed never leave one complete beside one that
    // failed.
    bool Close();
    // Closes the temporary file (when still open) and renames it; false (and nothing
    // renamed) when a write failed or the rename did.
    bool Commit();

    // Removes the temporary files of every StagedFile still open. Safe to call from a
    // signal handler (it only unlinks), so an interrupted command leaves nothing behind.
    static void RemoveTemporariesNow();

private:
    std::string path_;
    std::string finalPath_;      // where the complete file goes: the path or a link's target
    std::string temporaryPath_;  // empty when written directly
    int descriptor_ = -1;
    int error_ = 0;
    FileBuffer buffer_;
    std::ostream stream_{&buffer_};
    bool closed_ = false;
    bool committed_ = false;
    int slot_ = -1;  // this file's entry among those RemoveTemporariesNow removes
};

}  // namespace kelvane
