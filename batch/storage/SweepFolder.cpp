/*
 * Manages the folder a sweep writes its progress into. A folder is either made under $TMPDIR with
 * mkdtemp and removed by the destructor, or made or reopened at a kept path and held with an
 * exclusive flock until destruction. Files are replaced by writing name.new and renaming it.
 * ReadPlan and ReadCheckpoint are static and take the folder path, so they can read a folder
 * before it is opened. RemoveUnfinished drops the .part and .new files a stopped process left.
 */
#include "SweepFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

namespace kelvane {

namespace fs = std::filesystem;

// A table that does not exist yet gives the path as given plus .partial.
std::string SweepFolder::KeptPathFor(const std::string& tablePath) {
    std::error_code error;
    const fs::path real = fs::canonical(tablePath, error);
    return (error ? tablePath : real.string()) + ".partial";
}

// A kept folder never sets removeOnExit_, so it survives. Closing lock_ releases the flock.
SweepFolder::~SweepFolder() {
    if (removeOnExit_) {
        Remove();
    }
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

int SweepFolder::CreateTemporary() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kelvane-batch-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        return errno;
    }
    path_ = name.data();
    removeOnExit_ = true;
    return 0;
}

int SweepFolder::OpenKept(const std::string& path) {
    path_ = path;
    kept_ = true;
    // EEXIST is an earlier sweep's folder, reopened to resume. If that name is not a folder, the
    // O_DIRECTORY open below fails with ENOTDIR.
    if (::mkdir(path_.c_str(), 0777) != 0 && errno != EEXIST) {
        return errno;
    }
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0) {
        return errno;
    }
    // LOCK_NB makes a second process fail at once with EWOULDBLOCK instead of waiting.
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        return errno;
    }
    return 0;
}

std::string SweepFolder::SpillPath(std::int64_t run) const {
    return File("run-" + std::to_string(run) + ".csv");
}

std::optional<std::string> SweepFolder::ReadPlan(const std::string& path) {
    std::ifstream in(path + "/plan", std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int SweepFolder::Replace(const std::string& name, const std::string& content) const {
    const std::string fresh = File(name + ".new");
    const int file = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) {
        return errno;
    }
    const ssize_t written = ::write(file, content.data(), content.size());
    // A single write call is made: a short write is reported as EIO, not retried.
    int error = written == static_cast<ssize_t>(content.size()) ? 0 : (written < 0 ? errno : EIO);
    if (::close(file) != 0 && error == 0) {
        error = errno;
    }
    // The rename happens only when the write and the close both succeeded, so the file keeps its
    // old content otherwise.
    if (error == 0 && ::rename(fresh.c_str(), File(name).c_str()) != 0) {
        error = errno;
    }
    return error;
}

// The first line must yield three numbers. Otherwise a zero Checkpoint is returned, which counts
// as no checkpoint.
Checkpoint SweepFolder::ReadCheckpoint(const std::string& path) {
    Checkpoint checkpoint;
    std::ifstream in(path + "/done");
    if (!(in >> checkpoint.runs >> checkpoint.tableBytes >> checkpoint.summaryBytes)) {
        return {};
    }
    in.ignore(1);  // the first line's end
    // Everything after the first line's newline is taken whole as replicates.
    checkpoint.replicates.assign(std::istreambuf_iterator<char>(in), {});
    return checkpoint;
}

bool SweepFolder::Holds(const Checkpoint& checkpoint, bool withSummary) const {
    auto size = [this](const char* name) {
        struct stat status {};
        // A missing file gives -1, which fails any positive count.
        return ::stat(File(name).c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_size)
                                                        : std::int64_t{-1};
    };
    // The files may be longer than counted, since writing goes on after a checkpoint. A count of 0
    // needs no file at all.
    if (checkpoint.tableBytes > 0 && size("table") < checkpoint.tableBytes) {
        return false;
    }
    return !withSummary || checkpoint.summaryBytes == 0 ||
           size("summary") >= checkpoint.summaryBytes;
}

void SweepFolder::RemoveUnfinished() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path_, error)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".part") || name.ends_with(".new")) {
            RemoveFile(entry.path().string());
        }
    }
}

void SweepFolder::RemoveFile(const std::string& path) {
    ::unlink(path.c_str());
}

void SweepFolder::Remove() {
    if (path_.empty()) {
        return;
    }
    std::error_code ignored;
    // Errors are ignored. Clearing removeOnExit_ keeps the destructor from removing the folder a
    // second time.
    fs::remove_all(path_, ignored);
    removeOnExit_ = false;
}

}  // namespace kelvane
