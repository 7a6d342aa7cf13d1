/*
 * Writes an output so that it appears under its name only when complete. Open chooses one of three
 * ways: a temporary beside the final name, a caller's Working file, or the name itself when that
 * is not a regular file. Writes go through a FileBuffer attached to the descriptor; Close flushes
 * and closes it, and Commit then renames the temporary over the final name. Temporaries beside a
 * name are recorded in a fixed table of atomic slots so that RemoveTemporariesNow can unlink them
 * from a signal handler. RemoveLeftovers deletes temporaries whose process id, kept in their name,
 * no longer runs.
 */
#include "StagedFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// The temporary files open right now, for RemoveTemporariesNow. Fixed slots of atomic
// pointers: a signal handler may read them at any moment, and takes no lock.
constexpr int kSlots = 16;
// Each slot holds the c_str() of a live StagedFile's temporaryPath_, or nullptr. The destructor
// and Commit clear the slot, the destructor before the string it points into is destroyed.
std::array<std::atomic<const char*>, kSlots> temporaries{};

// Takes the first empty slot with compare_exchange_strong, so two threads registering at once
// never share a slot. Returns the slot's index, or -1 when all 16 are taken.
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

// A slot of -1 is ignored: never registered, or already released by Commit.
void Unregister(int slot) {
    if (slot >= 0) {
        temporaries[static_cast<std::size_t>(slot)].store(nullptr);
    }
}

// For example, /data/out.csv written by process 4242 is staged as /data/out.csv.incomplete-4242,
// and RemoveLeftovers parses that suffix back into the pid.
std::string TemporaryBeside(const std::string& path) {
    return path + ".incomplete-" + std::to_string(static_cast<long>(::getpid()));
}

}  // namespace

// Does only a load and an unlink per slot, with no lock or allocation.
void StagedFile::RemoveTemporariesNow() {
    for (auto& entry : temporaries) {
        if (const char* path = entry.load(); path != nullptr) {
            ::unlink(path);
        }
    }
}

void StagedFile::RemoveLeftovers(const std::string& path) {
    std::error_code error;
    // Builds the prefix from the canonical path, so a link's target is searched, as Open stages
    // beside finalPath_. A name that does not exist yet falls back to its absolute path.
    fs::path real = fs::canonical(path, error);
    if (error) {
        real = fs::absolute(path, error);
    }
    const std::string prefix = real.filename().string() + ".incomplete-";
    // With the error_code overload, a folder that cannot be listed gives an empty loop instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(real.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix)) {
            continue;
        }
        const std::string pid = name.substr(prefix.size());
        // A suffix that is not all digits belongs to some other file sharing the prefix, so that
        // file is left alone.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // Signal 0 only checks whether the process exists. Only ESRCH (no such process) removes
        // the file; EPERM, a process of another user, keeps it.
        if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) {
            ::unlink(entry.path().c_str());
        }
    }
}

// finalPath_(path_) reads the already-moved member, which works because path_ is declared before
// finalPath_.
StagedFile::StagedFile(std::string path) : path_(std::move(path)), finalPath_(path_) {
    Open(nullptr);
}

StagedFile::StagedFile(std::string path, const Working& working)
    : path_(std::move(path)), finalPath_(path_) {
    Open(&working);
}

void StagedFile::Open(const Working* working) {
    if (path_.empty()) {
        error_ = ENOENT;
        return;
    }
    struct stat existing {};
    // stat follows links, so a link to a regular file is handled as that regular file.
    if (::stat(path_.c_str(), &existing) == 0) {  // follows links
        if (S_ISDIR(existing.st_mode)) {
            error_ = EISDIR;
            return;
        }
        // Devices and pipes are opened in place, without O_CREAT or O_TRUNC. temporaryPath_ stays
        // empty, so Commit renames nothing and the destructor unlinks nothing.
        if (!S_ISREG(existing.st_mode)) {
            descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            error_ = descriptor_ < 0 ? errno : 0;
            buffer_.Attach(descriptor_);
            return;
        }
        std::error_code error;
        // Resolving the link makes the rename replace its target, so the link itself survives.
        finalPath_ = fs::canonical(path_, error).string();
        if (error) {
            error_ = error.value();
            return;
        }
    } else if (errno != ENOENT) {
        error_ = errno;
        return;
    }
    if (working != nullptr) {
        workingFile_ = true;
        temporaryPath_ = working->path;
        // There is no O_TRUNC, so earlier content stays. ftruncate cuts the file to exactly
        // keepBytes, and lseek puts writing at its end. For example, keepBytes 1000 on a 1300-byte
        // file drops 300 bytes and appends from offset 1000.
        descriptor_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (descriptor_ >= 0 && (::ftruncate(descriptor_, working->keepBytes) != 0 ||
                                 ::lseek(descriptor_, 0, SEEK_END) < 0)) {
            error_ = errno;
            ::close(descriptor_);
            descriptor_ = -1;
            return;
        }
        // Bytes() adds this to what the buffer writes, so sizes count from the start of the file.
        keptBytes_ = working->keepBytes;
    } else {
        temporaryPath_ = TemporaryBeside(finalPath_);
        descriptor_ =
            ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            // Only temporaries beside the name are registered. A Working file must outlive an
            // interruption, so it never enters the table.
            slot_ = Register(temporaryPath_);
        }
    }
    if (descriptor_ < 0) {
        error_ = errno;
        return;
    }
    // existing stays zeroed when the name did not exist, so a new file keeps the mode open gave
    // it: 0666 less the umask.
    if (S_ISREG(existing.st_mode)) {
        // The new file takes the place of the old one, with its permission bits.
        ::fchmod(descriptor_, existing.st_mode & 07777);
    }
    buffer_.Attach(descriptor_);
}

// Unregisters first, so a signal arriving now cannot unlink through a pointer into a string being
// destroyed. Working files and committed files are kept.
StagedFile::~StagedFile() {
    Unregister(slot_);
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    if (!committed_ && !workingFile_ && !temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
    }
}

// A repeated call reports the first outcome again. A file that never opened returns false.
bool StagedFile::Close() {
    if (closed_) {
        return error_ == 0 && buffer_.Error() == 0;
    }
    if (descriptor_ < 0) {
        return false;
    }
    const bool written = Flush();
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    closed_ = true;
    // Only a close failure after successful writes is recorded here. A write failure is already in
    // the buffer, and Error reports it when error_ is 0.
    if (written && closed != 0) {
        error_ = errno;
    }
    return written && closed == 0;
}

// A repeated call returns true. A failed Close returns false and leaves the temporary for the
// destructor to remove.
bool StagedFile::Commit() {
    if (committed_ || !Close()) {
        return committed_;
    }
    // A direct write has no temporary, so closing it is the whole commit.
    if (!temporaryPath_.empty() && !MoveIntoPlace()) {
        return false;
    }
    Unregister(slot_);
    slot_ = -1;
    committed_ = true;
    return true;
}

// rename is atomic only within one file system; EXDEV comes when a Working file lives on another
// one than finalPath_.
bool StagedFile::MoveIntoPlace() {
    if (::rename(temporaryPath_.c_str(), finalPath_.c_str()) == 0) {
        return true;
    }
    if (errno != EXDEV) {
        error_ = errno;
        return false;
    }
    // A working file on another file system: copied beside the name, then renamed.
    const std::string beside = TemporaryBeside(finalPath_);
    std::error_code error;
    // The copy takes the Working file's permission bits, set by fchmod in Open, before it is
    // renamed into place.
    fs::copy_file(temporaryPath_, beside, fs::copy_options::overwrite_existing, error);
    if (!error) {
        fs::permissions(beside, fs::status(temporaryPath_).permissions(), error);
    }
    if (!error && ::rename(beside.c_str(), finalPath_.c_str()) != 0) {
        error = std::error_code(errno, std::generic_category());
    }
    // On any failure the copy is removed and the Working file stays, so a later run can resume
    // from it.
    if (error) {
        error_ = error.value();
        ::unlink(beside.c_str());
        return false;
    }
    ::unlink(temporaryPath_.c_str());
    return true;
}

namespace {

// A file of this process's own in $TMPDIR (else /tmp), removed when done with.
class ScratchFile {
public:
    // mkstemp creates and opens a unique file. It is closed at once because make opens it by name.
    // On failure path_ is cleared and error_ keeps the errno.
    ScratchFile() {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                "/kelvane-scratch-XXXXXX";
        const int descriptor = ::mkstemp(path_.data());
        error_ = descriptor < 0 ? errno : 0;
        if (descriptor >= 0) {
            ::close(descriptor);
        } else {
            path_.clear();
        }
    }
    ~ScratchFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& Path() const { return path_; }
    int Error() const { return error_; }

private:
    std::string path_;
    int error_ = 0;
};

}  // namespace

// The scratch file is declared after file, so it is destroyed first. If make throws, both
// destructors remove their files and path is left untouched.
int WriteFromScratch(const std::string& path,
                     const std::function<void(const std::string& scratch)>& make) {
    StagedFile file(path);
    if (!file.IsOpen()) {
        return file.Error();
    }
    const ScratchFile scratch;
    if (scratch.Path().empty()) {
        return scratch.Error();
    }
    make(scratch.Path());
    std::ifstream made(scratch.Path(), std::ios::binary);
    if (!made) {
        return errno != 0 ? errno : EIO;
    }
    // Streaming an empty rdbuf sets failbit on the output stream, which the check below would take
    // for a failed write. peek skips that case.
    if (made.peek() != std::ifstream::traits_type::eof()) {
        file.Stream() << made.rdbuf();
    }
    // The stream's state covers the copy; Commit covers the flush, the close and the rename.
    if (!file.Stream() || !file.Commit()) {
        return file.Error() != 0 ? file.Error() : EIO;
    }
    return 0;
}

}  // namespace kelvane
