/*
 * Stages an output file under a temporary name beside its target and renames it into place on
 * commit. A global table of atomic slots records the temporary names still open, so a signal
 * handler can unlink them. A file registers when its temporary opens and unregisters after the
 * rename or in its destructor. Its stream writes through a FileBuffer on the descriptor: Close
 * flushes and closes, and Commit closes and renames.
 */
#include "StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// The temporary files open right now, for RemoveTemporariesNow. Fixed slots of atomic
// pointers: a signal handler may read them at any moment, and takes no lock.
constexpr int kSlots = 16;
std::array<std::atomic<const char*>, kSlots> temporaries{};

// Claims the first empty slot by compare-exchange and stores the path's character pointer, which
// must stay valid while it is registered.
int Register(const std::string& path) {
    for (int i = 0; i < kSlots; ++i) {
        const char* expected = nullptr;
        if (temporaries[static_cast<std::size_t>(i)].compare_exchange_strong(expected,
                                                                             path.c_str())) {
            return i;
        }
    }
    return -1;  // more staged files than slots: only an interruption would leave this one
}

void Unregister(int slot) {
    if (slot >= 0) {
        temporaries[static_cast<std::size_t>(slot)].store(nullptr);
    }
}

}  // namespace

// Uses only atomic loads and unlink, with no allocation or locking.
void StagedFile::RemoveTemporariesNow() {
    for (auto& entry : temporaries) {
        if (const char* path = entry.load(); path != nullptr) {
            ::unlink(path);
        }
    }
}

StagedFile::StagedFile(std::string path) : path_(std::move(path)), finalPath_(path_) {
    if (path_.empty()) {
        error_ = ENOENT;
        return;
    }
    struct stat existing {};
    if (::stat(path_.c_str(), &existing) == 0) {  // follows links
        if (S_ISDIR(existing.st_mode)) {
            error_ = EISDIR;
            return;
        }
        // A device or pipe is opened in place without O_CREAT, so it gets no temporary and no
        // slot.
        if (!S_ISREG(existing.st_mode)) {
            descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            error_ = descriptor_ < 0 ? errno : 0;
            buffer_.Attach(descriptor_);
            return;
        }
        std::error_code error;
        // Resolving links means the rename replaces a link's target, not the link itself.
        finalPath_ = fs::canonical(path_, error).string();
        if (error) {
            error_ = error.value();
            return;
        }
    } else if (errno != ENOENT) {
        error_ = errno;
        return;
    }
    // For /data/out.csv written by pid 412, the temporary is /data/out.csv.incomplete-412.
    temporaryPath_ = finalPath_ + ".incomplete-" + std::to_string(static_cast<long>(::getpid()));
    descriptor_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) {
        error_ = errno;
        return;
    }
    slot_ = Register(temporaryPath_);
    // existing stays zero-filled when stat failed, so a new file skips fchmod and keeps 0666 less
    // the umask.
    if (S_ISREG(existing.st_mode)) {
        // The new file takes the place of the old one, with its permission bits.
        ::fchmod(descriptor_, existing.st_mode & 07777);
    }
    buffer_.Attach(descriptor_);
}

StagedFile::~StagedFile() {
    Unregister(slot_);
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    // An uncommitted temporary is removed here; a committed one has already been renamed away.
    if (!committed_ && !temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
    }
}

bool StagedFile::Close() {
    if (closed_) {
        return error_ == 0 && buffer_.Error() == 0;
    }
    if (descriptor_ < 0) {
        return false;
    }
    const bool written = stream_.flush() && buffer_.Flush();
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    closed_ = true;
    // A close error is recorded only if writing succeeded, so a buffer write error stays the one
    // Error reports.
    if (written && closed != 0) {
        error_ = errno;
    }
    return written && closed == 0;
}

bool StagedFile::Commit() {
    // A repeat call after success returns true. If Close fails nothing is renamed, and the
    // destructor removes the temporary.
    if (committed_ || !Close()) {
        return committed_;
    }
    if (temporaryPath_.empty()) {
        committed_ = true;
        return true;
    }
    if (::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) {
        error_ = errno;
        return false;
    }
    // After the rename the temporary name no longer exists, so the slot is freed. Setting -1 keeps
    // the destructor from freeing it again.
    Unregister(slot_);
    slot_ = -1;
    committed_ = true;
    return true;
}

}  // namespace kelvane
