#include "StagedFile.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <system_error>

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// The temporary files open right now, for RemoveTemporariesNow. Fixed slots of atomic
// pointers: a signal handler may read them at any moment, and takes no lock.
constexpr int kSlots = 16;
std::array<std::atomic<const char*>, kSlots> temporaries{};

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

void StagedFile::RemoveTemporariesNow() {
    for (auto& entry : temporaries) {
        if (const char* path = entry.load(); path != nullptr) {
            ::unlink(path);
        }
    }
}

StagedFile::StagedFile(std::string path) : path_(std::move(path)), finalPath_(path_) {
    if (path_.empty()) {
        return;
    }
    std::error_code error;
    const fs::file_status status = fs::status(path_, error);  // follows links
    if (fs::is_directory(status)) {
        return;
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        stream_.open(path_, std::ios::binary);
        return;
    }
    if (fs::is_regular_file(status)) {
        const fs::path target = fs::canonical(path_, error);
        if (error) {
            return;
        }
        finalPath_ = target.string();
    }
    temporaryPath_ = finalPath_ + ".incomplete-" + std::to_string(static_cast<long>(::getpid()));
    stream_.open(temporaryPath_, std::ios::binary | std::ios::trunc);
    if (stream_.is_open()) {
        slot_ = Register(temporaryPath_);
    }
}

StagedFile::~StagedFile() {
    Unregister(slot_);
    if (stream_.is_open()) {
        stream_.close();
    }
    if (!committed_ && !temporaryPath_.empty()) {
        std::error_code ignored;
        fs::remove(temporaryPath_, ignored);
    }
}

bool StagedFile::Commit() {
    if (!stream_.is_open()) {
        return false;
    }
    stream_.flush();
    const bool written = static_cast<bool>(stream_);
    stream_.close();
    if (!written || stream_.fail()) {
        return false;
    }
    if (temporaryPath_.empty()) {
        committed_ = true;
        return true;
    }
    std::error_code error;
    fs::rename(temporaryPath_, finalPath_, error);
    Unregister(slot_);
    slot_ = -1;
    committed_ = !error;
    return committed_;
}

}  // namespace kelvane
