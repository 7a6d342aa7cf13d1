#include "OutputFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "FileBuffer.h"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// What an output is on this machine: an existing file's device and inode, or the real
// path a new file will get.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string newPath;

    bool operator==(const Identity& other) const {
        return exists == other.exists &&
               (exists ? device == other.device && inode == other.inode : newPath == other.newPath);
    }
};

// The identity of an output, or the errno that keeps it from being written.
struct Resolved {
    Identity identity;
    int error = 0;
};

Resolved Resolve(const std::string& path) {
    Resolved resolved;
    struct stat existing {};
    if (path == "-") {
        if (::fstat(STDOUT_FILENO, &existing) == 0) {
            resolved.identity = {true, existing.st_dev, existing.st_ino, {}};
        } else {
            resolved.error = errno;
        }
        return resolved;
    }
    if (::stat(path.c_str(), &existing) == 0) {  // follows symbolic links
        resolved.identity = {true, existing.st_dev, existing.st_ino, {}};
        if (S_ISDIR(existing.st_mode)) {
            resolved.error = EISDIR;
        } else if (::access(path.c_str(), W_OK) != 0) {
            resolved.error = errno;
        } else if (S_ISREG(existing.st_mode)) {
            // The new file is made beside the old one and renamed over it.
            std::error_code error;
            const fs::path folder = fs::canonical(path, error).parent_path();
            if (error || ::access(folder.c_str(), W_OK | X_OK) != 0) {
                resolved.error = error ? error.value() : errno;
            }
        }
        return resolved;
    }
    if (errno != ENOENT) {
        resolved.error = errno;
        return resolved;
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    const fs::path folder = absolute.parent_path();
    struct stat folderStatus {};
    if (error || ::stat(folder.c_str(), &folderStatus) != 0) {
        resolved.error = error ? error.value() : errno;
        return resolved;
    }
    if (!S_ISDIR(folderStatus.st_mode)) {
        resolved.error = ENOTDIR;
        return resolved;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        resolved.error = errno;
        return resolved;
    }
    // A new file in a folder that exists: the folder's real path and the name, so that
    // two spellings of one folder meet.
    resolved.identity.newPath = (fs::canonical(folder, error) / absolute.filename()).string();
    return resolved;
}

}  // namespace

std::string Shown(const NamedOutput& output) {
    return output.path == "-" ? std::string("standard output") : "'" + output.path + "'";
}

std::optional<std::string> RefusedOutputs(const std::vector<NamedOutput>& outputs) {
    std::vector<Identity> identities;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Resolved resolved = Resolve(outputs[i].path);
        if (resolved.error != 0 && outputs[i].path != "-") {
            return outputs[i].flag + ": cannot write " +
                   FileProblem(outputs[i].path, resolved.error);
        }
        for (std::size_t j = 0; j < identities.size(); ++j) {
            if (resolved.error == 0 && identities[j] == resolved.identity) {
                return outputs[j].flag + " " + Shown(outputs[j]) + " and " + outputs[i].flag + " " +
                       Shown(outputs[i]) + " name the same file; give each output its own";
            }
        }
        identities.push_back(resolved.error == 0 ? resolved.identity : Identity{});
    }
    return std::nullopt;
}

}  // namespace kelvane
