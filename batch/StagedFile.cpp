#include "StagedFile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kelvane {

StagedFile::StagedFile(std::string path)
    : path_(std::move(path)),
      temporaryPath_(path_ + ".incomplete-" + std::to_string(static_cast<long>(::getpid()))) {
    std::error_code error;
    if (path_.empty() || std::filesystem::is_directory(path_, error)) {
        return;
    }
    stream_.open(temporaryPath_, std::ios::binary | std::ios::trunc);
}

StagedFile::~StagedFile() {
    if (stream_.is_open()) {
        stream_.close();
    }
    if (!committed_) {
        std::error_code ignored;
        std::filesystem::remove(temporaryPath_, ignored);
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
    std::error_code error;
    std::filesystem::rename(temporaryPath_, path_, error);
    committed_ = !error;
    return committed_;
}

}  // namespace kelvane
