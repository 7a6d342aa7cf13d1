// Compressed tables: the suffix decides the format, frames concatenate into one file that
// the real tools and our reader decode, and a damaged file is noticed rather than read short.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CompressingBuffer.h"
#include "Compression.h"
#include "DecompressingBuffer.h"
#include "ScratchFolder.h"
#include "ToolOutput.h"

namespace kelvane {
namespace {

// Only the last suffix counts: a.gz.csv is plain, and names without a suffix, "-" and /dev/stdout
// are plain as well. Any other compressed suffix gives no format and a non-empty refusal, while an
// accepted name leaves the refusal empty.
TEST(Compression, TheSuffixChoosesTheFormatAndRefusesOthers) {
    struct Case {
        const char* name;
        std::optional<Compression> expected;
    };
    const Case cases[] = {
        {"sweep.csv", Compression::None},     {"sweep.csv.gz", Compression::Gzip},
        {"sweep.csv.zst", Compression::Zstd}, {"sweep", Compression::None},
        {"/dev/stdout", Compression::None},   {"-", Compression::None},
        {"a.gz.csv", Compression::None},      {"sweep.csv.xz", std::nullopt},
        {"sweep.csv.bz2", std::nullopt},      {"sweep.csv.lz4", std::nullopt},
        {"sweep.csv.zstd", std::nullopt},     {"sweep.zip", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string refusal;
        EXPECT_EQ(CompressionForName(c.name, refusal), c.expected) << c.name;
        EXPECT_EQ(refusal.empty(), c.expected.has_value()) << c.name << ": " << refusal;
    }
}

// Rows of a table, long enough to span several buffers.
std::string Rows(int first, int count) {
    // Each row is i, i * 7 % 5184 and i % 311. For example, 1000 gives "1000,1816,67".
    std::string text;
    for (int i = first; i < first + count; ++i) {
        text += std::to_string(i) + "," + std::to_string(i * 7 % 5184) + "," +
                std::to_string(i % 311) + "\n";
    }
    return text;
}

// Writes the pieces into `path`, one frame each, in writes of `chunk` bytes.
void WriteFrames(const std::string& path, Compression compression,
                 const std::vector<std::string>& pieces, std::size_t chunk) {
    std::filebuf file;
    ASSERT_TRUE(file.open(path, std::ios::out | std::ios::binary | std::ios::trunc));
    // Everything written through `out` passes through the compressing buffer into the file.
    CompressingBuffer compressing(compression, file);
    std::ostream out(&compressing);
    for (const std::string& piece : pieces) {
        // Each piece goes out in writes of at most `chunk` bytes, the last one shorter. An empty
        // piece writes nothing but still gets its own frame.
        for (std::size_t at = 0; at < piece.size(); at += chunk) {
            out.write(piece.data() + at,
                      static_cast<std::streamsize>(std::min(chunk, piece.size() - at)));
        }
        // Each piece is closed as its own frame, so the file holds one frame per piece in order.
        ASSERT_TRUE(compressing.EndFrame());
    }
}

// A limit of -1 reads the whole file, while a byte count stops the reading there. `problem`
// receives whatever the buffer reports, empty when the read went through.
std::string ReadText(const std::string& path, std::int64_t limit, std::string& problem) {
    DecompressingBuffer buffer(path, limit);
    std::istream in(&buffer);
    std::ostringstream text;
    text << in.rdbuf();
    problem = buffer.Problem();
    return text.str();
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Format {
    Compression compression;
    const char* suffix;
    const char* tool;  // the standard tool that decodes the file; empty for plain text
};
// Plain text has an empty tool, so the tool check and the size check are skipped for it.
const Format kFormats[] = {{Compression::None, ".csv", ""},
                           {Compression::Gzip, ".csv.gz", "gzip -dc"},
                           {Compression::Zstd, ".csv.zst", "zstd -dcq"}};

// The empty third piece makes an empty frame. The text read back must still equal the plain
// concatenation.
TEST(Compression, FramesReadBackAsOneTextWithOurReaderAndTheStandardTools) {
    ScratchFolder folder;
    const std::vector<std::string> pieces = {"chronon,fish,sharks\n", Rows(1, 20000), "",
                                             Rows(20001, 7)};
    std::string whole;
    for (const std::string& piece : pieces) {
        whole += piece;
    }
    for (const Format& format : kFormats) {
        const std::string path = folder.Path(std::string("table") + format.suffix);
        WriteFrames(path, format.compression, pieces, 1000);
        std::string problem;
        EXPECT_EQ(ReadText(path, -1, problem), whole) << format.suffix;
        EXPECT_EQ(problem, "") << format.suffix;
        if (*format.tool != '\0') {
            EXPECT_EQ(ToolOutput(std::string(format.tool) + " '" + path + "'"), whole);
            // The compressed file must be under half the size of the text.
            EXPECT_LT(FileBytes(path).size(), whole.size() / 2) << format.suffix;
        }
        // The bytes depend on the frames only, not on how the text was handed over.
        const std::string again = folder.Path(std::string("again") + format.suffix);
        // A chunk larger than any piece hands each piece over in one write, and the bytes must
        // match the thousand-byte writes.
        WriteFrames(again, format.compression, pieces, 77777);
        EXPECT_EQ(FileBytes(again), FileBytes(path)) << format.suffix;
    }
}

// The first frame of `both` is written from the same text with the same writes as `first`, so
// reading `both` only up to the size of `first` must yield exactly the first frame's text without
// a problem.
TEST(Compression, AFileReadUpToAFrameEndHoldsTheFramesBefore) {
    ScratchFolder folder;
    for (const Format& format : kFormats) {
        const std::string path = folder.Path(std::string("first") + format.suffix);
        WriteFrames(path, format.compression, {Rows(1, 3000)}, 4096);
        const auto firstBytes = static_cast<std::int64_t>(FileBytes(path).size());
        const std::string both = folder.Path(std::string("both") + format.suffix);
        WriteFrames(both, format.compression, {Rows(1, 3000), Rows(3001, 500)}, 4096);
        std::string problem;
        EXPECT_EQ(ReadText(both, firstBytes, problem), Rows(1, 3000)) << format.suffix;
        EXPECT_EQ(problem, "");
    }
}

TEST(Compression, CutOffOrCorruptDataIsReportedNotReadAsAShortTable) {
    ScratchFolder folder;
    for (const Format& format : kFormats) {
        // Plain text has no framing to damage, so only the compressed formats are checked.
        if (format.compression == Compression::None) {
            continue;
        }
        const std::string path = folder.Path(std::string("table") + format.suffix);
        WriteFrames(path, format.compression, {Rows(1, 5000)}, 4096);
        const std::string bytes = FileBytes(path);
        std::string problem;
        const std::string cut = folder.Path(std::string("cut") + format.suffix);
        // The temporary stream writes the first half of the bytes and closes at the end of the
        // statement.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        ReadText(cut, -1, problem);
        EXPECT_NE(problem.find("cut off"), std::string::npos) << format.suffix << ": " << problem;

        std::string damaged = bytes;
        // XORing bytes 20 to 59 with 0x5A damages the data inside the frame while keeping the
        // file's length.
        for (std::size_t i = 20; i < 60; ++i) {
            damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
        }
        const std::string corrupt = folder.Path(std::string("corrupt") + format.suffix);
        std::ofstream(corrupt, std::ios::binary) << damaged;
        // `problem` is overwritten by this second read, so the check sees only the corrupt file's
        // report.
        ReadText(corrupt, -1, problem);
        EXPECT_NE(problem.find("corrupt"), std::string::npos) << format.suffix << ": " << problem;
    }
}

// A sink that takes `room` bytes and then fails, as a full disk does.
class FullSink final : public std::streambuf {
public:
    // `room` is the number of bytes the sink will still accept.
    explicit FullSink(std::size_t room) : room_(room) {}

protected:
    // It takes as much of each write as still fits and reports that count, so once the room is
    // used up every write takes 0.
    std::streamsize xsputn(const char*, std::streamsize count) override {
        const auto taken = std::min<std::streamsize>(count, static_cast<std::streamsize>(room_));
        room_ -= static_cast<std::size_t>(taken);
        return taken;
    }
    // Single characters are always refused.
    int_type overflow(int_type) override { return traits_type::eof(); }

private:
    std::size_t room_;
};

// Fifty thousand rows are far more than 100 bytes in every format, so closing the frame must
// report the failure and leave the buffer marked failed.
TEST(Compression, ASinkThatFailsFailsTheFrame) {
    for (const Format& format : kFormats) {
        FullSink sink(100);
        CompressingBuffer compressing(format.compression, sink);
        std::ostream out(&compressing);
        out << Rows(1, 50000);
        EXPECT_FALSE(compressing.EndFrame()) << format.suffix;
        EXPECT_TRUE(compressing.Failed());
    }
}

}  // namespace
}  // namespace kelvane
