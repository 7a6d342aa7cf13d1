/*
 * Binds kelvane.Ocean over PythonOcean, which owns a LiveOcean reached through Use(). Each call
 * arrives as raw args and kwargs, is sorted by CallArguments against a CallForm, and is checked by
 * ReadWhole, ReadRules or the layer readers before the ocean is touched. Stepping releases the
 * interpreter lock and loops over LiveOcean::Step, checking signals, cancel() and interpreter
 * shutdown between chronons. step with record alternates those loops with calls of the recording
 * function. The state leaves and returns as numpy layers (from_layers, pickling), as RGB pixels
 * and PNG bytes, and as a matplotlib animation stepped on a copy.
 */
#include "OceanBinding.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CallArguments.h"
#include "Cancellation.h"
#include "FieldPainter.h"
#include "LiveOcean.h"
#include "PlacementWarning.h"
#include "PythonOcean.h"
#include "RecordedRuns.h"
#include "RuleKeywords.h"
#include "SeedArgument.h"
#include "SettingValues.h"
#include "TableBinding.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace kelvane {

namespace {

// ---- Arguments ------------------------------------------------------------------------

// Every setting may still be given by position after the seed, as before keywords only.
const CallForm kOceanForm{"Ocean", {"seed"}, 1, RuleKeywords(), RuleKeywords().size()};
const CallForm kSetForm{"Ocean.set", {}, 0, RuleKeywords(), 0};
const CallForm kStepForm{"Ocean.step", {"count"}, 0, {"record", "record_every"}, 0};
const CallForm kPlaceForm{"Ocean.place", {"seed"}, 0, {}, 0};
const CallForm kPictureForm{"Ocean.picture", {}, 0, {"cell_size"}, 0};
const CallForm kAnimateForm{
    "Ocean.animate", {"chronons"}, 1, {"every", "interval", "cell_size"}, 0};
const CallForm kFromLayersForm{"Ocean.from_layers",
                               {"fish_ages", "shark_ages", "fasting_counters"},
                               2,
                               Joined({"seed", "chronon"}, RuleKeywords()),
                               0};

// from_layers accepts a chronon from 1 upwards, and pictures accept 2 to 32 pixels per cell.
constexpr SettingRange kChrononRange{"chronon", 1, kInt32Max};
constexpr SettingRange kCellSizeRange{"cell_size", 2, 32};
// How often animate() draws a frame.
constexpr SettingRange kEveryRange{"every", 1, kInt32Max};
// The pause between animation frames, 1 to 60000 ms.
constexpr SettingRange kIntervalRange{"interval", 1, 60000};

// None gives `fallback` with no range check. Any other value must be a whole number within
// `range`, or ReadWhole raises.
std::int64_t WholeOr(const py::object& value, const SettingRange& range, std::int64_t fallback) {
    return value.is_none() ? fallback : ReadWhole(value, range);
}

// The placement warning comes before the ocean is built and is based only on the rules' two
// percentages.
std::unique_ptr<PythonOcean> Placed(std::uint32_t seed, const Rules& rules) {
    WarnOfPlacement({rules.fishPercent}, {rules.sharkPercent});
    return std::make_unique<PythonOcean>(std::make_unique<LiveOcean>(seed, rules));
}

// ---- Layers in and out ----------------------------------------------------------------

template <typename T>
py::array_t<T> Layer(const LiveOcean& ocean, void (LiveOcean::*copy)(T*) const) {
    // A fresh 72 x 72 C-ordered array filled through one of LiveOcean's Copy members. Those
    // members write row by row, which matches the array's [y, x] storage.
    py::array_t<T> layer({LiveOcean::Edge, LiveOcean::Edge});
    (ocean.*copy)(layer.mutable_data());
    return layer;
}

template <typename T>
py::array_t<T> LayerArray(const std::vector<T>& values) {
    // The same for a vector of Cells values already row by row, as Layers gives them. It is used
    // for pickling, which keeps shared cells unfiltered.
    py::array_t<T> layer({LiveOcean::Edge, LiveOcean::Edge});
    std::copy(values.begin(), values.end(), layer.mutable_data());
    return layer;
}

// A field-sized layer given by the caller (a numpy array or nested lists of integers) as
// values of T, each checked to fit.
template <typename T>
std::vector<T> ReadLayer(const py::object& value, const char* name) {
    // asarray also accepts nested lists. Only integer dtypes (kinds 'i' and 'u') pass, so float
    // and bool arrays are refused with their dtype named.
    const py::array array = py::module_::import("numpy").attr("asarray")(value);
    const char kind = array.dtype().kind();
    if (kind != 'i' && kind != 'u') {
        throw py::type_error(std::string(name) + " must be an array of integers, not of " +
                             std::string(py::str(array.dtype())));
    }
    // The message spells out the shape, e.g. "72 x 71". A 0-d array has no dimensions, so it is
    // reported as a single value.
    if (array.ndim() != 2 || array.shape(0) != LiveOcean::Edge ||
        array.shape(1) != LiveOcean::Edge) {
        std::string shape;
        for (py::ssize_t d = 0; d < array.ndim(); ++d) {
            shape += (d == 0 ? "" : " x ") + std::to_string(array.shape(d));
        }
        throw py::value_error(std::string(name) + " must be " + std::to_string(LiveOcean::Edge) +
                              " x " + std::to_string(LiveOcean::Edge) + ", not " +
                              (shape.empty() ? "a single value" : shape));
    }
    // Every integer dtype is widened to int64 in C order, so i runs row by row. An unsigned dtype
    // is compared as unsigned against T's maximum only; a signed one is checked against both
    // limits. For uint8, -1 or 256 fails, naming the cell as name[y, x] together with numpy's own
    // printing of the value.
    const auto whole = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>(array);
    const std::int64_t* at = whole.data();
    std::vector<T> values(LiveOcean::Cells);
    for (std::size_t i = 0; i < LiveOcean::Cells; ++i) {
        const bool fits =
            kind == 'u'
                ? static_cast<std::uint64_t>(at[i]) <=
                      static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                : at[i] >= std::numeric_limits<T>::min() && at[i] <= std::numeric_limits<T>::max();
        if (!fits) {
            throw py::value_error(std::string(name) + "[" + std::to_string(i / LiveOcean::Edge) +
                                  ", " + std::to_string(i % LiveOcean::Edge) + "] is " +
                                  std::string(py::str(array.attr("flat")[py::int_(i)])) +
                                  ": the values are from " +
                                  std::to_string(std::numeric_limits<T>::min()) + " to " +
                                  std::to_string(std::numeric_limits<T>::max()));
        }
        values[i] = static_cast<T>(at[i]);
    }
    return values;
}

// The settings not given take their Rules{} defaults. seed is a keyword without a default, so its
// absence is reported as a TypeError like Python's own message for a missing argument.
std::unique_ptr<PythonOcean> FromLayers(const CallArguments& a) {
    const Rules rules = ReadRules(RuleArgumentsOf(a), Rules{});
    if (a["seed"].is_none()) {
        throw py::type_error("Ocean.from_layers() missing required argument 'seed'");
    }
    const auto seed = static_cast<std::uint32_t>(ReadWhole(a["seed"], kSeedRange));
    OceanLayers layers;
    layers.chronon = static_cast<std::int32_t>(WholeOr(a["chronon"], kChrononRange, 1));
    layers.fishAges = ReadLayer<std::uint8_t>(a["fish_ages"], "fish_ages");
    layers.sharkAges = ReadLayer<std::uint8_t>(a["shark_ages"], "shark_ages");
    if (a["fasting_counters"].is_none()) {
        // As the placement leaves them: 1 under each shark.
        layers.fasting.resize(LiveOcean::Cells);
        std::transform(layers.sharkAges.begin(), layers.sharkAges.end(), layers.fasting.begin(),
                       [](std::uint8_t age) { return age != 0 ? 1 : 0; });
    } else {
        layers.fasting = ReadLayer<std::int32_t>(a["fasting_counters"], "fasting_counters");
    }
    // This is the only check against the rules: LiveOcean's constructor checks only the layer
    // sizes. The first offending cell becomes a ValueError.
    if (const std::optional<std::string> fault = LiveOcean::LayersFault(layers, rules)) {
        throw py::value_error(*fault);
    }
    // The generator is a freshly seeded one, passed by its saved state as the constructor takes
    // it. The chronons after the given field therefore draw from the start of `seed`'s sequence.
    const MersenneRandom::State generator = MersenneRandom(seed).SavedState();
    return std::make_unique<PythonOcean>(
        std::make_unique<LiveOcean>(layers, rules, seed, generator));
}

// ---- Pickling -------------------------------------------------------------------------

// The whole state as plain Python values and numpy arrays: the layers as they are (a fish
// and a shark in one cell included), the rules, those the shown chronon was settled with,
// the seed and the generator's place.
py::dict StateOf(const LiveOcean& ocean) {
    // settled_with is None for an ocean just placed or restored. The generator leaves as its
    // recurrence words, as a uint32 array, plus the count kept in `used`.
    const OceanLayers layers = ocean.Layers();
    const MersenneRandom::State generator = ocean.GeneratorState();
    py::array_t<std::uint32_t> recurrence(static_cast<py::ssize_t>(generator.recurrence.size()));
    std::copy(generator.recurrence.begin(), generator.recurrence.end(), recurrence.mutable_data());
    const std::optional<Rules> settledWith = ocean.SettledWith();
    return py::dict("seed"_a = ocean.Seed(), "settings"_a = SettingsOf(ocean.CurrentRules()),
                    "settled_with"_a =
                        settledWith ? py::object(SettingsOf(*settledWith)) : py::object(py::none()),
                    "chronon"_a = layers.chronon, "fish_ages"_a = LayerArray(layers.fishAges),
                    "shark_ages"_a = LayerArray(layers.sharkAges),
                    "fasting_counters"_a = LayerArray(layers.fasting), "generator"_a = recurrence,
                    "generator_used"_a = generator.used);
}

// Every malformed state becomes a ValueError with the same opening, followed by the reason.
[[noreturn]] void RefuseState(const std::string& why) {
    throw py::value_error("not the state of a pickled kelvane.Ocean: " + why);
}

template <typename T>
std::vector<T> StateArray(const py::dict& state, const char* key, std::size_t size) {
    // The value must already be a numpy array of T's dtype with exactly `size` values; a list, or
    // an int64 array for a uint8 layer, is refused rather than converted. Only the total size is
    // checked, so a flat array of 5184 values also passes.
    if (!state.contains(key)) {
        RefuseState(std::string("no ") + key);
    }
    const py::object value = state[key];
    if (!py::isinstance<py::array_t<T>>(value) ||
        static_cast<std::size_t>(py::array(value).size()) != size) {
        RefuseState(std::string(key) + " is not an array of " + std::to_string(size) +
                    " values of its type");
    }
    // Converting to C order before copying means a 72 x 72 array is read row by row, as Layers
    // wrote it.
    const auto array = py::array_t<T, py::array::c_style>(value);
    return std::vector<T>(array.data(), array.data() + size);
}

std::unique_ptr<PythonOcean> FromState(const py::dict& state) {
    // These four are read with state[...] below without a check of their own; the arrays check
    // their own keys in StateArray.
    for (const char* key : {"seed", "settings", "chronon", "generator_used"}) {
        if (!state.contains(key)) {
            RefuseState(std::string("no ") + key);
        }
    }
    const py::object settings = state["settings"];
    if (!py::isinstance<py::dict>(settings)) {
        RefuseState("settings is not a dict");
    }
    // A setting missing from the dict is given as None, which ReadRules fills from Rules{}. A
    // state holding fewer settings therefore loads with the defaults for the rest.
    auto read = [](const py::dict& s) {
        RuleArguments given;
        for (const RuleParameter& p : kRuleParameters) {
            const py::str name(std::string(p.column));
            given[static_cast<std::size_t>(p.parameter)] =
                s.contains(name) ? py::object(s[name]) : py::object(py::none());
        }
        return ReadRules(given, Rules{});
    };
    const Rules rules = read(settings);
    // A state pickled before the ocean kept the rules of its shown chronon has none: it
    // goes on as one just restored.
    std::optional<Rules> settledWith;
    if (state.contains("settled_with") && !state["settled_with"].is_none()) {
        const py::object settled = state["settled_with"];
        if (!py::isinstance<py::dict>(settled)) {
            RefuseState("settled_with is neither a dict nor None");
        }
        settledWith = read(settled);
    }
    OceanLayers layers;
    // The chronon is accepted over the whole int32 range here, unlike from_layers, which needs at
    // least 1.
    layers.chronon = static_cast<std::int32_t>(ReadWhole(
        state["chronon"], {"chronon", std::numeric_limits<std::int32_t>::min(), kInt32Max}));
    layers.fishAges = StateArray<std::uint8_t>(state, "fish_ages", LiveOcean::Cells);
    layers.sharkAges = StateArray<std::uint8_t>(state, "shark_ages", LiveOcean::Cells);
    layers.fasting = StateArray<std::int32_t>(state, "fasting_counters", LiveOcean::Cells);
    MersenneRandom::State generator;
    const std::vector<std::uint32_t> recurrence =
        StateArray<std::uint32_t>(state, "generator", generator.recurrence.size());
    std::copy(recurrence.begin(), recurrence.end(), generator.recurrence.begin());
    generator.used =
        static_cast<std::uint32_t>(ReadWhole(state["generator_used"], {"generator_used", 0, 624}));
    const auto seed = static_cast<std::uint32_t>(ReadWhole(state["seed"], kSeedRange));
    // The constructor settles the layers and leaves settledWith empty. The pickled value has to be
    // set afterwards, or the restored ocean would settle its shown chronon again at the next step.
    auto live = std::make_unique<LiveOcean>(layers, rules, seed, generator);
    live->SetSettledWith(settledWith);
    return std::make_unique<PythonOcean>(std::move(live));
}

// ---- Pictures -------------------------------------------------------------------------

constexpr int kDefaultCellSize = 6;

// The field as the window draws it without guide lines (the field painter's), in RGB:
// (edge * cell + 1) pixels on each side.
py::array_t<std::uint8_t> Picture(const LiveOcean& ocean, int cell) {
    // side = 72 * cell + 1, e.g. 433 pixels for the default cell of 6. The array's bytes are
    // handed to PaintField as side x side RgbBytes, which the static_assert ties to three bytes
    // each. CopyKinds writes row by row, so the painter's 1-based (x, y) maps to kinds[(y - 1) *
    // 72 + x - 1].
    static_assert(sizeof(RgbBytes) == 3, "an RGB pixel is three bytes of the array");
    const int side = LiveOcean::Edge * cell + 1;
    py::array_t<std::uint8_t> picture({side, side, 3});
    std::vector<std::uint8_t> kinds(LiveOcean::Cells);
    ocean.CopyKinds(kinds.data());
    PaintField(
        PixelRows<RgbBytes>{reinterpret_cast<RgbBytes*>(picture.mutable_data()), side, side, side},
        LiveOcean::Edge, cell, WindowInks<RgbBytes>(false, RgbOf), [&](int x, int y) {
            return static_cast<CellKind>(
                kinds[static_cast<std::size_t>((y - 1) * LiveOcean::Edge + x - 1)]);
        });
    return picture;
}

// A PNG file of RGB rows, compressed with Python's own zlib so that the module needs no
// image library.
py::bytes Png(const py::array_t<std::uint8_t>& picture) {
    // The PNG is built by hand: each row becomes a filter byte followed by its pixels, the rows
    // are deflated into one IDAT chunk, and IHDR and IEND frame it.
    const py::module_ zlib = py::module_::import("zlib");
    const auto height = static_cast<std::uint32_t>(picture.shape(0));
    const auto width = static_cast<std::uint32_t>(picture.shape(1));
    // Three bytes per pixel, so a 433-pixel row is 1299 bytes and 1300 with its filter byte.
    const std::size_t rowBytes = std::size_t{width} * 3;
    std::string rows;
    rows.reserve((rowBytes + 1) * height);
    const auto* pixels = reinterpret_cast<const char*>(picture.data());
    for (std::uint32_t y = 0; y < height; ++y) {
        rows += '\0';  // no filter
        rows.append(pixels + y * rowBytes, rowBytes);
    }
    // PNG stores chunk lengths, widths, heights and CRCs with the most significant byte first.
    auto bigEndian = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    std::string png = "\x89PNG\r\n\x1a\n";
    // Each chunk is the length of its data alone, then its type and data, then a CRC-32 over type
    // and data. The CRC comes from zlib.crc32, called through Python.
    auto chunk = [&](const char* type, const std::string& data) {
        const std::string body = type + data;
        png += bigEndian(static_cast<std::uint32_t>(data.size())) + body +
               bigEndian(zlib.attr("crc32")(py::bytes(body)).cast<std::uint32_t>());
    };
    // 8 bits per channel, RGB, deflate, no filter method beyond the standard, no interlace.
    chunk("IHDR", bigEndian(width) + bigEndian(height) + std::string{8, 2, 0, 0, 0});
    // zlib.compress at level 9 gives the zlib stream that an IDAT chunk holds.
    chunk("IDAT", std::string(py::bytes(zlib.attr("compress")(py::bytes(rows), 9))));
    chunk("IEND", "");
    return py::bytes(png);
}

// The chronon and both counts, as shown in each frame's title.
std::string Caption(const LiveOcean& ocean) {
    return "chronon " + std::to_string(ocean.Chronon()) + ": " + std::to_string(ocean.FishCount()) +
           " fish, " + std::to_string(ocean.SharkCount()) + " sharks";
}

// An optional dependency, imported where it is used: ImportError says what to install.
py::module_ ImportOptional(const char* module, const char* package, const char* user) {
    // Only an ImportError, including its subclass ModuleNotFoundError, is replaced by the message
    // naming the package to install. Any other error from the import propagates unchanged.
    try {
        return py::module_::import(module);
    } catch (py::error_already_set& missing) {
        if (!missing.matches(PyExc_ImportError)) {
            throw;
        }
        throw py::import_error(std::string(user) + " needs " + module + " (Debian: " + package +
                               ")");
    }
}

// A matplotlib animation of the field from the ocean as it is now, a frame every `every`
// chronons. The frames are computed when the animation is drawn, from a copy of the ocean
// taken now, so that the ocean itself stays where it is and the animation can be drawn
// again (frame 0 starts the copy over).
py::object Animate(const LiveOcean& start, std::int64_t chronons, std::int64_t every,
                   std::int64_t interval, int cell) {
    // pyplot is checked first, so a missing matplotlib gives the install hint. The animation
    // submodule then comes from the same package.
    const py::module_ pyplot = ImportOptional("matplotlib.pyplot", "python3-matplotlib", "animate");
    const py::module_ animation = py::module_::import("matplotlib.animation");
    // A const copy taken at the call, kept in a shared_ptr so the update closure holds it after
    // Animate returns. Later steps of the ocean do not change the frames.
    const auto first = std::make_shared<const LiveOcean>(start);
    const py::tuple figureAndAxes = pyplot.attr("subplots")("figsize"_a = py::make_tuple(4.5, 4.8));
    const py::object figure = figureAndAxes[0];
    const py::object axes = figureAndAxes[1];
    const py::object image =
        axes.attr("imshow")(Picture(*first, cell), "interpolation"_a = "nearest");
    axes.attr("set_axis_off")();
    const py::object title = axes.attr("set_title")(Caption(*first));
    struct Playing {
        std::unique_ptr<LiveOcean> ocean;
        std::int64_t frame = 0;
    };
    // The copy being stepped and the frame it now shows. The update closure captures it by
    // pointer, so successive calls share it.
    const auto playing = std::make_shared<Playing>();
    const py::cpp_function update([=](std::int64_t frame) {
        // On the first call, or when a frame lower than the current one is asked for (a replay
        // from 0), the copy is made again from `first`. A higher frame steps on from where it was,
        // `every` chronons per frame: with every 5, going from frame 0 to 3 makes 15 steps.
        if (!playing->ocean || frame < playing->frame) {
            playing->ocean = std::make_unique<LiveOcean>(*first);
            playing->frame = 0;
        }
        for (; playing->frame < frame; ++playing->frame) {
            for (std::int64_t k = 0; k < every; ++k) {
                playing->ocean->Step();
            }
        }
        image.attr("set_data")(Picture(*playing->ocean, cell));
        title.attr("set_text")(Caption(*playing->ocean));
        return py::make_tuple(image, title);
    });
    // Frame 0 shows the ocean as it is now, then one frame per `every` chronons. chronons 10 with
    // every 3 gives 10 / 3 + 1 = 4 frames, at 0, 3, 6 and 9 chronons; the tenth chronon is never
    // shown.
    const py::object movie =
        animation.attr("FuncAnimation")(figure, update, "frames"_a = chronons / every + 1,
                                        "interval"_a = interval, "blit"_a = false);
    pyplot.attr("close")(figure);  // shown as the animation, not as a still figure besides
    return movie;
}

// ---- Stepping -------------------------------------------------------------------------

unsigned long MainThread() {
    // The main thread's ident is looked up on the first call and kept in a function-local static.
    static const unsigned long main =
        py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    return main;
}

// Computes `steps` chronons with the interpreter lock released. Only the main thread
// receives signals, so there the lock is taken back about every 50 ms to let Python run
// its handlers: Ctrl-C ends the call between two chronons with KeyboardInterrupt, the
// ocean at the chronon it reached. cancel() from any thread, or the interpreter exiting,
// ends it between two chronons too (one chronon is well under a millisecond), and it
// returns normally: the ocean says how far it got. Returns whether every step was made.
bool Step(PythonOcean& self, std::int64_t steps, bool newStep = true) {
    using Clock = std::chrono::steady_clock;
    // About how often the main thread takes the lock back to run signal handlers.
    constexpr auto kSignalPause = std::chrono::milliseconds(50);
    LiveOcean& ocean = self.Use();
    const auto busy = self.MarkStepping(newStep);
    // Python runs signal handlers only in the main thread, so signals are checked only when
    // stepping there.
    const bool answersSignals = PyThread_get_thread_ident() == MainThread();
    bool interrupted = false;
    std::int64_t done = 0;
    const LockGivenUp givenUp;
    {
        py::gil_scoped_release release;
        auto nextCheck = Clock::now() + kSignalPause;
        // done counts completed steps. A break leaves it at the number made, so a cut-short call
        // returns false.
        for (; done < steps; ++done) {
            // The clock is read every 64 chronons (about 2 ms), a cost that does not show.
            if (answersSignals && done % 64 == 63 && Clock::now() >= nextCheck) {
                py::gil_scoped_acquire acquire;
                // PyErr_CheckSignals runs the pending handlers while the lock is held. A nonzero
                // result means one raised, e.g. KeyboardInterrupt, and left its exception set.
                if (PyErr_CheckSignals() != 0) {
                    interrupted = true;
                    break;
                }
                // The next check is 50 ms after this one, not after the previous deadline, so a
                // slow handler does not cause a burst of checks.
                nextCheck = Clock::now() + kSignalPause;
            }
            // The cancel flag and interpreter shutdown are read before every chronon, so the ocean
            // always stops at a whole chronon.
            if (self.CancelRequested() || EverythingStopped()) {
                break;
            }
            ocean.Step();
        }
    }
    // The throw waits until the release guard's scope has ended and the lock is held again, since
    // raising the pending Python error needs the lock.
    if (interrupted) {
        throw py::error_already_set();  // the exception the signal handler raised
    }
    return done == steps;
}

// step(count, record=f, record_every=K): f(ocean) on the ocean as it is, then after every
// K-th chronon and at the last one, with the ocean free to be read (and the interpreter lock
// held) while f runs; the result is a Table of the chronon and the columns of what f
// returned (RecordedRow). A cancelled step keeps what was recorded up to where it stopped.
py::object StepRecording(const py::object& oceanObject, std::int64_t steps,
                         const RecordRequest& record) {
    // The first row is recorded before any step. The steps then run in parts of record.every, the
    // last part shorter: 10 steps with every 4 run 4, 4 and 2, and rows are recorded at chronons
    // c, c+4, c+8 and c+10.
    auto& self = oceanObject.cast<PythonOcean&>();
    std::vector<std::int32_t> chronons;
    py::list measured;
    auto call = [&] {
        const std::int32_t chronon = self.Use().Chronon();
        const py::object values = record.function(oceanObject);
        // The first row fixes the column names. Each later row is checked against measured[0],
        // with a message naming both chronons when they differ.
        measured.append(chronons.empty() ? RecordedRow(values, py::none(), "")
                                         : RecordedRow(values, measured[0],
                                                       " at chronon " + std::to_string(chronon) +
                                                           " than at chronon " +
                                                           std::to_string(chronons.front())));
        chronons.push_back(chronon);
    };
    call();
    for (std::int64_t done = 0; done < steps;) {
        const std::int64_t part = std::min(record.every, steps - done);
        // newStep is true only for the first part. A part that was cut short breaks without
        // recording, so the last row is the last whole part's chronon.
        if (!Step(self, part, done == 0)) {
            break;
        }
        done += part;
        call();
    }
    // The chronon column is copied from the vector into a new int32 array.
    std::vector<NamedColumn> columns{
        {"chronon",
         py::array_t<std::int32_t>(static_cast<py::ssize_t>(chronons.size()), chronons.data())}};
    AppendRecordedColumns(columns, measured);
    // The table records the steps asked for, and stop_at_extinction false, because step never
    // stops at extinction.
    return MakeTable(TableKind::Columns, columns,
                     py::dict("chronons"_a = steps, "stop_at_extinction"_a = false));
}

// ---- Docstrings -----------------------------------------------------------------------

constexpr const char* kOceanDoc = R"doc(An ocean with its population placed, at chronon 1.

The population and every later chronon are drawn from a generator seeded with seed
(0..4294967295). After k steps, (chronon, fish_count, shark_count) equals row k + 1 of
`kelvane-batch --no-stop` with the same seed and settings. The settings are keywords
(fish_percent=..., ...); set() changes them between steps, as in the window. Settings that
ask for more animals than the field holds place fewer, with a UserWarning saying so.

copy.copy, copy.deepcopy and pickle give an ocean that goes on exactly as this one would,
generator included. In a notebook an ocean shows itself as a picture of its field.
)doc";

constexpr const char* kStepDoc =
    R"doc(Computes `count` chronons (0..2147483647), with the interpreter lock released: other
Python threads run meanwhile, and any call on this ocean from them raises RuntimeError
until the step returns. Ctrl-C ends a long call between two chronons with
KeyboardInterrupt; the ocean stays at the chronon it reached. cancel(), called from any
thread, ends it between two chronons too, and it returns normally (chronon says how far it
got); so does the interpreter exiting, which does not wait for a step in another thread.

record=f calls f(ocean) on the ocean as it is, then after every `record_every`-th chronon
and at the last one; f returns a dict of names to numbers (the same names each time), e.g.
{"old_fish": (ocean.fish_ages > 3).sum()}, and step returns a Table of the chronon and
those columns (up to where a cancelled step stopped). The ocean may be read in f.
)doc";

constexpr const char* kFromLayersDoc =
    R"doc(An ocean that starts from the given field instead of a random placement.

fish_ages and shark_ages are 72 x 72 arrays of integers indexed [y, x], as the ocean's
own layers: 0 where there is no animal, else the animal's age, from 1 to its breeding age
(an age at the breeding age starts again at 1, as after a placement). fasting_counters
holds the sharks' fasting counters, below the fasting time, 0 where there is no shark;
None gives every shark 1, as a placement does. The field is shown as chronon `chronon`,
and the chronons that follow draw from a generator seeded with `seed`. ValueError names
the first cell that breaks a rule (a fish and a shark in one cell, an age past the breeding
age, a counter where no shark is or at the fasting time).
)doc";

constexpr const char* kAnimateDoc =
    R"doc(A matplotlib animation of the field for the next `chronons` chronons, a frame every
`every` chronons (and one of the field now), shown `interval` ms apart. The frames are
computed from a copy of the ocean as it is now, when the animation is drawn: the ocean
itself does not move. In a notebook, with matplotlib's rcParams["animation.html"] set to
"jshtml" (or with IPython.display.HTML(animation.to_jshtml())) it plays in the page;
animation.save("run.gif") writes a file. Needs matplotlib (Debian: python3-matplotlib).
)doc";

}  // namespace

// The signature strings are built from RuleParameters(), so each call's text lists the current
// settings.
void BindOcean(py::module_& m) {
    const std::string rules = RuleParameters();
    py::class_<PythonOcean> ocean(m, "Ocean", kOceanDoc);
    ocean
        .def(py::init([](const py::args& args, const py::kwargs& kwargs) {
                 const CallArguments a(kOceanForm, args, kwargs);
                 return Placed(ReadSeed(a["seed"]), ReadRules(RuleArgumentsOf(a), Rules{}));
             }),
             WithSignature("__init__(self, seed, *, " + rules + ")", kOceanDoc).c_str())
        .def_static(
            "from_layers",
            [](const py::args& args, const py::kwargs& kwargs) {
                return FromLayers(CallArguments(kFromLayersForm, args, kwargs));
            },
            WithSignature("from_layers(fish_ages, shark_ages, fasting_counters=None, *, seed, "
                          "chronon=1, " +
                              rules + ")",
                          kFromLayersDoc)
                .c_str())
        .def(
            "step",
            [](const py::object& self, const py::args& args,
               const py::kwargs& kwargs) -> py::object {
                const CallArguments a(kStepForm, args, kwargs);
                // count defaults to 1 and must lie in kStepCountRange.
                const std::int64_t count = WholeOr(a["count"], kStepCountRange, 1);
                const RecordRequest record = ReadRecording(a["record"], a["record_every"], "step");
                // Without a record function the call returns None; whether every step was made is
                // not passed on.
                if (!record.Any()) {
                    Step(self.cast<PythonOcean&>(), count);
                    return py::none();
                }
                return StepRecording(self, count, record);
            },
            WithSignature("step($self, count=1, *, record=None, record_every=1)", kStepDoc).c_str())
        .def(
            "cancel", [](PythonOcean& self) { self.Cancel(); },
            "cancel($self)\n\nEnds the step() under way on this ocean, in whichever thread, "
            "before its next chronon: it returns with the ocean at a whole chronon. Returns at "
            "once; join the stepping thread to wait for it. Without a step under way it does "
            "nothing (the next step runs in full).")
        .def(
            "place",
            [](PythonOcean& self, const py::args& args, const py::kwargs& kwargs) {
                const CallArguments a(kPlaceForm, args, kwargs);
                LiveOcean& live = self.Use();
                const py::object seed = a["seed"];
                // newSeed is range-checked even when seed is None, falling back to the current
                // seed, so a bad seed raises before the warning or any change.
                const auto newSeed =
                    static_cast<std::uint32_t>(WholeOr(seed, kSeedRange, live.Seed()));
                // The warning uses the current percentages, which take effect at this placement.
                const Rules& r = live.CurrentRules();
                WarnOfPlacement({r.fishPercent}, {r.sharkPercent});
                if (seed.is_none()) {
                    live.Place();
                } else {
                    live.Place(newSeed);
                }
            },
            "place($self, seed=None)\n--\n\nPlaces a fresh population with the current "
            "settings, at chronon 1: drawn from the ocean's generator as it stands (the "
            "window's \"Initial situation\"), or from a new one seeded with `seed`. Ocean(s, "
            "...) equals Ocean(any, ...).place(s).")
        .def(
            "set",
            [](PythonOcean& self, const py::args& args, const py::kwargs& kwargs) {
                const CallArguments a(kSetForm, args, kwargs);
                LiveOcean& live = self.Use();
                // The given settings are read over the current rules, and ReadRules checks them
                // all before SetRules changes anything. SetRules keeps the ocean's extinction
                // switch.
                live.SetRules(ReadRules(RuleArgumentsOf(a), live.CurrentRules()));
            },
            "set($self, *, fish_percent=None, shark_percent=None, fish_breed=None, "
            "shark_breed=None, fasting=None, variant2=None)\n--\n\n"
            "Changes the settings given (the others stay); they act as in the window, from "
            "the next chronon's settling on: the next step computes that chronon with the "
            "settings the shown one was computed with (a change after place() acts from the "
            "first step), the percentages at the next place(). All are checked before any "
            "changes.")
        .def(
            "picture",
            [](const PythonOcean& self, const py::args& args, const py::kwargs& kwargs) {
                const CallArguments a(kPictureForm, args, kwargs);
                // cell_size defaults to 6 pixels, giving a 433-pixel square.
                return Picture(self.Use(), static_cast<int>(WholeOr(a["cell_size"], kCellSizeRange,
                                                                    kDefaultCellSize)));
            },
            ("picture($self, *, cell_size=" + std::to_string(kDefaultCellSize) +
             ")\n--\n\nThe field as the window draws it (fish blue, sharks dark red, "
             "white between), each cell cell_size pixels (2..32): a new (72 * cell_size + "
             "1)-square uint8 array of RGB pixels, for imshow or an image file.")
                .c_str())
        .def(
            "_repr_png_",
            [](const PythonOcean& self) { return Png(Picture(self.Use(), kDefaultCellSize)); },
            "_repr_png_($self)\n--\n\nThe field as a PNG image, which notebooks show.")
        .def(
            "animate",
            [](const PythonOcean& self, const py::args& args, const py::kwargs& kwargs) {
                const CallArguments a(kAnimateForm, args, kwargs);
                // chronons is required and checked against kChrononsRange; every defaults to 1,
                // interval to 100 ms and cell_size to 6.
                return Animate(
                    self.Use(), ReadWhole(a["chronons"], kChrononsRange),
                    WholeOr(a["every"], kEveryRange, 1),
                    WholeOr(a["interval"], kIntervalRange, 100),
                    static_cast<int>(WholeOr(a["cell_size"], kCellSizeRange, kDefaultCellSize)));
            },
            WithSignature("animate($self, chronons, *, every=1, interval=100, cell_size=" +
                              std::to_string(kDefaultCellSize) + ")",
                          kAnimateDoc)
                .c_str())
        .def("__copy__",
             [](const PythonOcean& self) {
                 // LiveOcean's copy constructor copies the generator, world, rules and settled
                 // rules, so the copy goes on as the original would.
                 return std::make_unique<PythonOcean>(std::make_unique<LiveOcean>(self.Use()));
             })
        .def("__deepcopy__",
             [](const PythonOcean& self, const py::object& /*memo*/) {
                 // The memo is not used: the copy holds no Python objects that could be shared.
                 return std::make_unique<PythonOcean>(std::make_unique<LiveOcean>(self.Use()));
             })
        .def(py::pickle([](const PythonOcean& self) { return StateOf(self.Use()); },
                        [](const py::dict& state) { return FromState(state); }))
        .def_property_readonly(
            "seed", [](const PythonOcean& self) { return self.Use().Seed(); },
            "The seed the ocean's generator was last started from (by Ocean() or "
            "place(seed)).")
        .def_property_readonly(
            "settings",
            [](const PythonOcean& self) { return SettingsOf(self.Use().CurrentRules()); },
            "The current settings as a dict, keyed like the constructor's arguments.")
        .def_property_readonly(
            "chronon", [](const PythonOcean& self) { return self.Use().Chronon(); },
            "The number of the chronon shown.")
        .def_property_readonly(
            "fish_count", [](const PythonOcean& self) { return self.Use().FishCount(); },
            "The number of fish.")
        .def_property_readonly(
            "shark_count", [](const PythonOcean& self) { return self.Use().SharkCount(); },
            "The number of sharks (a fish wins a cell it shares with one).")
        .def_property_readonly(
            "extinct", [](const PythonOcean& self) { return self.Use().FishExtinctOrFull(); },
            "True when no fish are left or fish fill the field: a run with "
            "stop_at_extinction ends at such a chronon.")
        .def_property_readonly(
            "fish_ages",
            [](const PythonOcean& self) { return Layer(self.Use(), &LiveOcean::CopyFishAges); },
            "A new 72 x 72 uint8 array of the fish's ages, indexed [y, x] like an image (row 0 "
            "at the top); 0 where there is no fish.")
        .def_property_readonly(
            "shark_ages",
            [](const PythonOcean& self) { return Layer(self.Use(), &LiveOcean::CopySharkAges); },
            "A new 72 x 72 uint8 array of the sharks' ages, indexed [y, x]; 0 where no shark "
            "is shown (a fish wins a cell it shares with a shark).")
        .def_property_readonly(
            "fasting_counters",
            [](const PythonOcean& self) { return Layer(self.Use(), &LiveOcean::CopyFasting); },
            "A new 72 x 72 int32 array of the sharks' fasting counters, indexed [y, x]; 0 "
            "where no shark is shown.")
        .def_property_readonly(
            "fasting",
            [](const PythonOcean& self) {
                // The DeprecationWarning is raised on each read, before the same array as
                // fasting_counters is returned.
                Warn(PyExc_DeprecationWarning,
                     "Ocean.fasting, the array of the sharks' fasting counters, is now "
                     "Ocean.fasting_counters; in the next release Ocean.fasting will be the "
                     "fasting setting (until then: ocean.settings['fasting'])");
                // The array is the same one fasting_counters gives.
                return Layer(self.Use(), &LiveOcean::CopyFasting);
            },
            "Deprecated: the array fasting_counters. In the next release the fasting setting, "
            "like fish_breed.")
        .def("__repr__", [](const PythonOcean& self) {
            // Shows the seed, chronon and both counts, read at the moment of the call.
            const LiveOcean& live = self.Use();
            return "<kelvane.Ocean seed=" + std::to_string(live.Seed()) +
                   " chronon=" + std::to_string(live.Chronon()) +
                   " fish=" + std::to_string(live.FishCount()) +
                   " sharks=" + std::to_string(live.SharkCount()) + ">";
        });
    // The settings but fasting (whose name is the deprecated array's for one more release)
    // as attributes, read like settings[...].
    for (const std::string& name : RuleKeywords()) {
        // fasting is skipped here because the deprecated array property above already holds that
        // name.
        if (name == kFastingRange.name) {
            continue;
        }
        // One read-only property for each remaining setting, named as its keyword.
        ocean.def_property_readonly(
            name.c_str(),
            [name](const PythonOcean& self) {
                // name is captured by value, so each property keeps its own name. Each read builds
                // the whole settings dict and picks that one entry.
                return SettingsOf(self.Use().CurrentRules())[py::str(name)];
            },
            ("The current " + name + " setting; set() changes it.").c_str());
    }
}

}  // namespace kelvane
