// Movies: real decoders (ImageMagick for GIF, ffprobe and ffmpeg for WebM) read the frames
// back with their number, size and the window's colours; a full disk is reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "FieldLayers.h"
#include "Movie.h"
#include "ScratchFolder.h"
#include "ToolOutput.h"

namespace kelvane {
namespace {

// Each field cell is drawn as a square this many pixels wide.
constexpr int kCellPixels = 6;
constexpr int kFrames = 12;

// Writes a movie of a run, one frame every fifth chronon; returns the first frame's layers.
FieldLayers WriteRunMovie(MovieFormat format, const std::string& path) {
    MersenneRandom random(2024);
    Ocean ocean(random, Rules{.sharkPercent = 10});
    ocean.Populate();
    FieldPicture picture(ocean.FieldEdge(), kCellPixels);
    auto movie = OpenMovie(format, path, picture.Width(), picture.Height(), 10);
    std::optional<FieldLayers> first;
    // The loop counts frames, not chronons: only chronons with Chronon() % 5 == 1 (1, 6, 11, ...)
    // become frames, so 12 frames run through chronon 56. Advance follows every Settle either way.
    for (int frames = 0; frames < kFrames;) {
        ocean.Settle();
        if (ocean.Chronon() % 5 == 1) {
            const FieldLayers layers = LayersOf(ocean, random);
            // Keeps the first frame's layers, so the checks below can compare against the very
            // frame decoded as [0].
            first = first ? first : layers;
            movie->AddFrame(picture.Draw(
                layers.kind, MovieCaption(layers.chronon, ocean.FishCount(), ocean.SharkCount())));
            ++frames;
        }
        ocean.Advance();
    }
    movie->Finish();
    return *first;
}

// The pixel at the middle of cell (x, y), 0-based.
std::pair<int, int> CellCentre(int x, int y) {
    // For cell (2, 3) this gives pixel (2*6+3, 3*6+3) = (15, 21).
    return {x * kCellPixels + kCellPixels / 2, y * kCellPixels + kCellPixels / 2};
}

// The first fish and the first shark cell of the layers.
std::pair<std::size_t, std::size_t> FirstFishAndShark(const FieldLayers& layers) {
    // Cells() serves as "not found": each index is taken only while its slot still holds Cells(),
    // so the first match wins. A kind that never occurs stays at Cells().
    std::size_t fish = layers.Cells(), shark = layers.Cells();
    for (std::size_t i = 0; i < layers.Cells(); ++i) {
        fish = fish == layers.Cells() && layers.kind[i] == FieldLayers::Fish ? i : fish;
        shark = shark == layers.Cells() && layers.kind[i] == FieldLayers::Shark ? i : shark;
    }
    return {fish, shark};
}

TEST(Movies, AGifHasItsFramesSizeAndTheWindowsColours) {
    ScratchFolder folder;
    const std::string path = folder.Path("run.gif");
    const FieldLayers first = WriteRunMovie(MovieFormat::Gif, path);
    // The edge 72 is assumed to match ocean.FieldEdge() in WriteRunMovie; cells below are split
    // row-major, x = cell % 72 and y = cell / 72, so cell 145 is (1, 2).
    FieldPicture picture(72, kCellPixels);
    std::istringstream frames(ToolOutput("identify -format '%w %h\\n' '" + path + "'"));
    int count = 0, width = 0, height = 0;
    // identify prints one "width height" line per frame, so the line count is the frame count.
    while (frames >> width >> height) {
        ++count;
        EXPECT_EQ(width, picture.Width());
        EXPECT_EQ(height, picture.Height());
    }
    EXPECT_EQ(count, kFrames);
    const auto [fish, shark] = FirstFishAndShark(first);
    auto colourAt = [&](std::size_t cell) {
        const auto [px, py] = CellCentre(static_cast<int>(cell % 72), static_cast<int>(cell / 72));
        // The fx expressions read one pixel of frame [0], scaling each channel from 0..1 to
        // 0..255.
        return ToolOutput("convert '" + path + "[0]' -format '%[fx:int(255*p{" +
                          std::to_string(px) + "," + std::to_string(py) + "}.r)],%[fx:int(255*p{" +
                          std::to_string(px) + "," + std::to_string(py) + "}.g)],%[fx:int(255*p{" +
                          std::to_string(px) + "," + std::to_string(py) + "}.b)]' info:");
    };
    EXPECT_EQ(colourAt(fish), "64,64,255");
    EXPECT_EQ(colourAt(shark), "208,0,0");
    // Between two cells the outline stays white, as in the window without guide lines.
    EXPECT_EQ(ToolOutput("convert '" + path + "[0]' -format '%[fx:int(255*p{0,0}.g)]' info:"),
              "255");
}

TEST(Movies, AWebmHasItsFramesSizeAndTheWindowsColours) {
    ScratchFolder folder;
    const std::string path = folder.Path("run.webm");
    const FieldLayers first = WriteRunMovie(MovieFormat::Webm, path);
    FieldPicture picture(72, kCellPixels);
    EXPECT_EQ(ToolOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                         "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
                         path + "'"),
              "vp9," + std::to_string(picture.Width()) + "," + std::to_string(picture.Height()) +
                  "," + std::to_string(kFrames) + "\n");
    const std::string rgb =
        ToolOutput("ffmpeg -v error -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    // Raw rgb24 is three bytes per pixel, row-major; this size check guards the indexing in
    // channels.
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(picture.Width() * picture.Height() * 3));
    const auto [fish, shark] = FirstFishAndShark(first);
    auto channels = [&](std::size_t cell) {
        const auto [px, py] = CellCentre(static_cast<int>(cell % 72), static_cast<int>(cell / 72));
        // Byte offset of pixel (px, py): (py * width + px) * 3, then red, green and blue.
        const auto at = static_cast<std::size_t>((py * picture.Width() + px) * 3);
        // Cast through unsigned char, since char may be signed and bytes above 127 would turn
        // negative.
        return std::array<int, 3>{static_cast<unsigned char>(rgb[at]),
                                  static_cast<unsigned char>(rgb[at + 1]),
                                  static_cast<unsigned char>(rgb[at + 2])};
    };
    // Lossy: near the window's colours, fish (64, 64, 255) and sharks (208, 0, 0).
    const auto blue = channels(fish);
    const auto red = channels(shark);
    // VP9 is lossy, so each channel only has to fall within 40 of the window's colour; green is
    // not checked.
    EXPECT_NEAR(blue[0], 64, 40);
    EXPECT_NEAR(blue[2], 255, 40);
    EXPECT_NEAR(red[0], 208, 40);
    EXPECT_NEAR(red[2], 0, 40);
}

TEST(Movies, AFullDiskOrAMissingFolderIsReportedWithTheFile) {
    ScratchFolder folder;
    struct Case {
        MovieFormat format;
        std::string path;
        const char* cause;
    };
    // /dev/full accepts the open but fails every write with "No space left on device", while a
    // missing folder fails at the open; each error must quote the path and give the system's
    // cause.
    const Case cases[] = {
        {MovieFormat::Gif, "/dev/full", "No space left on device"},
        {MovieFormat::Webm, "/dev/full", "No space left on device"},
        {MovieFormat::Gif, folder.Path("none/run.gif"), "No such file or directory"},
        {MovieFormat::Webm, folder.Path("none/run.webm"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        try {
            WriteRunMovie(c.format, c.path);
            // Reached only when WriteRunMovie returned without throwing MovieError.
            ADD_FAILURE() << c.path << " did not fail";
        } catch (const MovieError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("'" + c.path + "'"), std::string::npos) << message;
            EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        }
    }
}

TEST(Movies, TheNameChoosesTheFormat) {
    std::string refusal;
    EXPECT_EQ(MovieFormatForName("run.gif", refusal), MovieFormat::Gif);
    // A dot in a folder name does not decide the format; only the name's last extension does.
    EXPECT_EQ(MovieFormatForName("a/b.c/run.webm", refusal), MovieFormat::Webm);
    // Refused: another extension, no extension, and a final .png after an inner .GIF. Each refusal
    // fills the message naming both accepted extensions.
    for (const char* refused : {"run.mp4", "run", "run.GIF.png"}) {
        EXPECT_EQ(MovieFormatForName(refused, refusal), std::nullopt) << refused;
        EXPECT_NE(refusal.find(".gif or .webm"), std::string::npos) << refusal;
    }
}

}  // namespace
}  // namespace kelvane
