// The functions the page's script calls: one ocean per page, plain numbers and addresses
// into the module's memory in and out, so that no binding library is needed.
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FieldPainter.h"
#include "Grid.h"
#include "IntegerText.h"
#include "PageOcean.h"
#include "RuleParameters.h"

using kelvane::PageOcean;

namespace {

PageOcean& Page() {
    static PageOcean page;
    return page;
}

// The text of an edit, written by the script as UTF-8 before it asks for its reading.
std::string& TextBuffer() {
    static std::string text;
    return text;
}

std::int32_t strictValue = 0;

std::string_view Text(std::int32_t length) {
    return std::string_view(TextBuffer()).substr(0, static_cast<std::size_t>(length));
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* PageTextBuffer(std::int32_t length) {
    TextBuffer().resize(static_cast<std::size_t>(length));
    return TextBuffer().data();
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageLenientInteger(std::int32_t length) {
    return kelvane::LenientInteger(Text(length));
}
// 1 and the value in PageStrictValue when the whole text is one integer, else 0.
EMSCRIPTEN_KEEPALIVE std::int32_t PageStrictInteger(std::int32_t length) {
    const auto value = kelvane::StrictInteger(Text(length));
    strictValue = value.value_or(0);
    return value ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageStrictValue() {
    return strictValue;
}

EMSCRIPTEN_KEEPALIVE void PageReseed(std::uint32_t seed) {
    Page().Reseed(seed);
}
EMSCRIPTEN_KEEPALIVE void PageSetEditValues(std::int32_t fishPercent, std::int32_t sharkPercent,
                                            std::int32_t fishBreed, std::int32_t sharkBreed,
                                            std::int32_t fasting, std::int32_t stepWidth) {
    Page().SetEditValues({fishPercent, sharkPercent, fishBreed, sharkBreed, fasting, stepWidth});
}
EMSCRIPTEN_KEEPALIVE void PageSetSwitches(std::int32_t variant2, std::int32_t stopAtExtinction) {
    Page().SetSwitches(variant2 != 0, stopAtExtinction != 0);
}
// The settings in force (the edits after their fallbacks) and the built-in defaults, in
// the order fish percent, shark percent, fish breed, shark breed, fasting, step width.
EMSCRIPTEN_KEEPALIVE std::int32_t PageSetting(std::int32_t which, std::int32_t defaults) {
    const kelvane::Rules builtIn;
    const kelvane::Rules& rules = defaults != 0 ? builtIn : Page().rules();
    switch (which) {
        case 0:
            return rules.fishPercent;
        case 1:
            return rules.sharkPercent;
        case 2:
            return rules.fishBreed;
        case 3:
            return rules.sharkBreed;
        case 4:
            return rules.fasting;
        default:
            return defaults != 0 ? kelvane::RunFlags{}.StepWidth : Page().StepWidth();
    }
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageFieldEdge() {
    return kelvane::StandardFieldEdge;
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageGridExtent() {
    return kelvane::GridExtent;
}

EMSCRIPTEN_KEEPALIVE std::int32_t PageHalted() {
    return Page().Halted() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void PageStartRun() {
    Page().StartRun();
}
EMSCRIPTEN_KEEPALIVE void PageStopRun() {
    Page().StopRun();
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageRunCycles(std::int32_t count) {
    return Page().RunCycles(count);
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageSingleStep() {
    return Page().SingleStep() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageInitialSituation() {
    return Page().InitialSituation() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageDeleteField() {
    return Page().DeleteField() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void PageRepaint() {
    Page().Repaint();
}

EMSCRIPTEN_KEEPALIVE std::int32_t PageShownChronon() {
    return Page().ShownChronon();
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageShownFish() {
    return Page().ShownFish();
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageShownSharks() {
    return Page().ShownSharks();
}
// Triples of chronon, fish and sharks shown since the last PageTakeShown.
EMSCRIPTEN_KEEPALIVE const std::int32_t* PageShown() {
    return Page().Shown().data();
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageShownLength() {
    return static_cast<std::int32_t>(Page().Shown().size());
}
EMSCRIPTEN_KEEPALIVE void PageTakeShown() {
    Page().TakeShown();
}

// The graph's spans (PopulationSeries): nine integers each, in PopulationSpan's order.
static_assert(sizeof(kelvane::PopulationSpan) == 9 * sizeof(std::int32_t));
EMSCRIPTEN_KEEPALIVE const kelvane::PopulationSpan* PageSeriesSpans() {
    return Page().Series().Spans().data();
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageSeriesLength() {
    return static_cast<std::int32_t>(Page().Series().Spans().size());
}
EMSCRIPTEN_KEEPALIVE std::uint32_t PageSeriesRevision() {
    return static_cast<std::uint32_t>(Page().Series().Revision());
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageSeriesFishPeak() {
    return Page().Series().FishPeak();
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageSeriesSharkPeak() {
    return Page().Series().SharkPeak();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* PagePictureFish() {
    return Page().PictureFish().data();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* PagePictureSharks() {
    return Page().PictureSharks().data();
}
EMSCRIPTEN_KEEPALIVE std::int32_t PagePictureBlank() {
    return Page().PictureBlank() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE std::int32_t PagePictureChronon() {
    return Page().PictureChronon();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t PagePictureVersion() {
    return Page().PictureVersion();
}
// The picture's cells, one RGBA pixel each, row by row, in the window's colours: the page
// scales it up under the outlines. Asked for only while the picture is not blank.
EMSCRIPTEN_KEEPALIVE const kelvane::RgbaBytes* PagePictureCells() {
    static std::array<kelvane::RgbaBytes, kelvane::StandardFieldEdge * kelvane::StandardFieldEdge>
        cells;
    const auto inks = kelvane::WindowInks<kelvane::RgbaBytes>(false, kelvane::RgbaOf);
    auto* cell = cells.data();
    for (int y = 1; y <= kelvane::StandardFieldEdge; ++y) {
        for (int x = 1; x <= kelvane::StandardFieldEdge; ++x) {
            *cell++ =
                inks.Of(kelvane::ShownKind(Page().PictureFish(), Page().PictureSharks(), x, y));
        }
    }
    return cells.data();
}
// The field's colours as 0xAARRGGBB: 0 fish, 1 shark, 2 empty, 3 guide line.
EMSCRIPTEN_KEEPALIVE std::uint32_t PageColour(std::int32_t which) {
    using kelvane::FieldColours;
    constexpr std::array<std::uint32_t, 4> colours{FieldColours::Fish, FieldColours::Shark,
                                                   FieldColours::Empty, FieldColours::Guide};
    return colours[static_cast<std::size_t>(which) % colours.size()];
}

// The rules' parameters as the address names and bounds them (the batch runner's flags
// and ranges): how many, and each one's flag (a NUL-terminated string), lowest and highest
// value, and whether it is a switch.
EMSCRIPTEN_KEEPALIVE std::int32_t PageParameterCount() {
    return static_cast<std::int32_t>(kelvane::kParameterCount);
}
EMSCRIPTEN_KEEPALIVE const char* PageParameterFlag(std::int32_t which) {
    return kelvane::kRuleParameters[static_cast<std::size_t>(which)].flag.data();
}
EMSCRIPTEN_KEEPALIVE double PageParameterLowest(std::int32_t which) {
    return static_cast<double>(kelvane::kRuleParameters[static_cast<std::size_t>(which)].low);
}
EMSCRIPTEN_KEEPALIVE double PageParameterHighest(std::int32_t which) {
    return static_cast<double>(kelvane::kRuleParameters[static_cast<std::size_t>(which)].high);
}
EMSCRIPTEN_KEEPALIVE std::int32_t PageParameterIsSwitch(std::int32_t which) {
    return kelvane::kRuleParameters[static_cast<std::size_t>(which)].variation ==
                   kelvane::Variation::Switch
               ? 1
               : 0;
}

}  // extern "C"
