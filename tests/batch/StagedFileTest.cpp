/*
 * Tests StagedFile, which writes an output under a temporary name and puts it under its real name
 * only on Commit, and WriteFromScratch, which stages a file that a callback creates by name. The
 * fixture's folder is named after the process id and recreated for each test. EntryCount shows
 * whether any temporary file remains beside the outputs. The cases cover an abandoned file versus
 * a committed one, links and pipes kept as they are, removal of temporaries on interruption, and
 * refused paths.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "StagedFile.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

class StagedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is keyed only by the process id, so SetUp empties it before each test.
        dir_ = fs::temp_directory_path() / ("kelvane-staged-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Counts every entry, including staging files, so a leftover temporary raises the count.
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
};

TEST_F(StagedFileTest, AppearsUnderItsNameOnlyWhenCommitted) {
    const fs::path path = dir_ / "table.csv";
    {
        StagedFile file(path.string());
        ASSERT_TRUE(file.IsOpen());
        file.Stream() << "half";
        EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_EQ(EntryCount(), 0u) << "an abandoned file leaves nothing behind";

    std::ofstream(path) << "old";
    StagedFile file(path.string());
    file.Stream() << "new";
    // The old content stays in place until Commit.
    EXPECT_EQ(Read(path), "old");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Read(path), "new");
    // One entry shows that the staged file was moved onto the name and not left beside it.
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(StagedFileTest, ALinkStaysALinkToTheNewFile) {
    const fs::path target = dir_ / "target.csv";
    const fs::path link = dir_ / "link.csv";
    std::ofstream(target) << "old";
    fs::create_symlink(target, link);
    StagedFile file(link.string());
    file.Stream() << "new";
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(fs::is_symlink(link));
    // The link itself is kept, and the new text reaches the file it points to.
    EXPECT_EQ(Read(target), "new");
}

TEST_F(StagedFileTest, APipeIsWrittenDirectlyAndStaysAPipe) {
    // Devices and pipes must never be renamed over: writing "-o /dev/null" must leave the
    // device in place. A pipe stands for them here.
    const fs::path pipe = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for writing blocks until a reader opens it, so the reader must run on its own
    // thread first.
    std::thread reader([&] { received = Read(pipe); });
    {
        StagedFile file(pipe.string());
        ASSERT_TRUE(file.IsOpen());
        file.Stream() << "rows\n";
        EXPECT_TRUE(file.Commit());
    }
    reader.join();
    EXPECT_EQ(received, "rows\n");
    EXPECT_TRUE(fs::is_fifo(pipe));
    // No temporary was made beside the pipe.
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(StagedFileTest, AnInterruptionRemovesEveryUnfinishedFile) {
    StagedFile table((dir_ / "table.csv").string());
    StagedFile summary((dir_ / "summary.csv").string());
    StagedFile done((dir_ / "done.csv").string());
    table.Stream() << "rows";
    done.Stream() << "complete";
    ASSERT_TRUE(done.Commit());
    // The entries are done.csv plus the temporaries of table and summary.
    ASSERT_EQ(EntryCount(), 3u);
    StagedFile::RemoveTemporariesNow();  // what the signal handler calls
    EXPECT_EQ(EntryCount(), 1u);
    EXPECT_EQ(Read(dir_ / "done.csv"), "complete");
    // Committing after the removal fails, so the name is never given to a partial file.
    EXPECT_FALSE(table.Commit()) << "a removed file must not appear as complete";
    EXPECT_FALSE(fs::exists(dir_ / "table.csv"));
}

TEST_F(StagedFileTest, RefusesFoldersAndMissingFolders) {
    EXPECT_FALSE(StagedFile(dir_.string()).IsOpen());
    EXPECT_FALSE(StagedFile((dir_ / "missing" / "x.csv").string()).IsOpen());
    // An empty path is refused like a folder or a missing folder.
    EXPECT_FALSE(StagedFile("").IsOpen());
    EXPECT_EQ(EntryCount(), 0u);
}

// A file a library writes by name (the Python module's snapshots) goes through the same
// staging: each case is a path an output may name and what is there afterwards.
TEST_F(StagedFileTest, AFileMadeByNameIsStagedLikeEveryOutput) {
    // The callback writes its file at the scratch path it is given.
    auto make = [](const std::string& scratch) { std::ofstream(scratch) << "made\n"; };
    std::ofstream(dir_ / "target.h5") << "old\n";
    fs::create_symlink("target.h5", dir_ / "link.h5");
    // A result of 0 means success, and ENOENT below shows the failures are errno values.
    EXPECT_EQ(WriteFromScratch((dir_ / "link.h5").string(), make), 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.h5"));
    EXPECT_EQ(Read(dir_ / "target.h5"), "made\n");

    const fs::path pipe = dir_ / "pipe.h5";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = Read(pipe); });
    EXPECT_EQ(WriteFromScratch(pipe.string(), make), 0);
    reader.join();
    EXPECT_EQ(received, "made\n");
    EXPECT_TRUE(fs::is_fifo(pipe));

    bool made = false;
    EXPECT_EQ(WriteFromScratch((dir_ / "missing" / "x.h5").string(),
                               [&](const std::string&) { made = true; }),
              ENOENT);
    EXPECT_FALSE(made) << "a path no output can take is refused before anything is made";
    // The callback's exception passes through, and target.h5 keeps its earlier content.
    EXPECT_THROW(WriteFromScratch((dir_ / "target.h5").string(),
                                  [](const std::string&) { throw std::runtime_error("full"); }),
                 std::runtime_error);
    EXPECT_EQ(Read(dir_ / "target.h5"), "made\n");
    // target.h5, link.h5 and pipe.h5 remain, and no scratch file is left.
    EXPECT_EQ(EntryCount(), 3u);
}

}  // namespace
}  // namespace kelvane
