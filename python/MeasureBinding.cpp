/*
 * Binds the spatial measures to Python. measure_field takes two square age arrays and turns each
 * cell into a kind code, while Ocean.measures builds the same kind field from the live ocean's
 * Layers. Both pass the field through MeasuresDict, which names each value after the batch table's
 * column and adds the derived bin bounds and radii. ReadMeasuring and MakeMeasuresTable serve run
 * and sweep: the first turns measure and measure_every into a SweepMeasuring, the second flattens
 * every run's measured chronons into one long column table. BindMeasures needs the Ocean class
 * already bound, because it fetches that class from the module to add a method.
 */
#include "MeasureBinding.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CallArguments.h"
#include "FieldLayers.h"
#include "FieldMeasures.h"
#include "LiveOcean.h"
#include "MeasuresTable.h"
#include "PythonOcean.h"
#include "SettingValues.h"
#include "TableBinding.h"

namespace py = pybind11;

namespace kelvane {

namespace {

// The forms that CallArguments checks these calls' args and kwargs against; `measure` is the only
// keyword either call takes.
const CallForm kMeasureFieldForm{"measure_field", {"fish_ages", "shark_ages"}, 2, {"measure"}, 0};
const CallForm kOceanMeasuresForm{"Ocean.measures", {}, 0, {"measure"}, 0};

// The measures named by `measure=` (None: all of them).
MeasureSelection SelectionOf(const py::object& measure, const char* call) {
    // None switches every member of the selection on, so measure_field(f, s) gives every group of
    // keys.
    if (measure.is_none()) {
        return {true, true, true};
    }
    // Only a str is parsed. Any other object is refused with its type's name in the message, e.g.
    // "not int".
    if (!py::isinstance<py::str>(measure)) {
        throw py::type_error(std::string(call) +
                             ": measure must be a str such as 'patches,pairs', not " +
                             std::string(py::str(py::type::of(measure).attr("__name__"))));
    }
    // ParseMeasureList reports a failure as an empty result and leaves its reason in `problem`,
    // which the ValueError repeats after the call's name.
    std::string problem;
    const auto selection = ParseMeasureList(measure.cast<std::string>(), problem);
    if (!selection) {
        throw py::value_error(std::string(call) + ": measure: " + problem);
    }
    return *selection;
}

// A new one-dimensional numpy array holding `count` values copied from `values`; a count of 0
// gives an empty array.
template <typename T>
py::array_t<T> ArrayOf(const T* values, std::size_t count) {
    py::array_t<T> array(static_cast<py::ssize_t>(count));
    std::copy(values, values + count, array.mutable_data());
    return array;
}

// The patch number of each cell for one kind, as an edge x edge int32 array. The flat labels are
// copied in storage order, so array[y, x] is labels[y * edge + x].
py::array_t<std::int32_t> Labels(const KindField& field, std::uint8_t kind) {
    const std::vector<std::int32_t> labels = PatchLabels(field, kind);
    py::array_t<std::int32_t> array({field.edge, field.edge});
    std::copy(labels.begin(), labels.end(), array.mutable_data());
    return array;
}

// The measures as a dict of plain numbers and numpy arrays, keyed as the table's columns.
py::dict MeasuresDict(const KindField& field, const MeasureSelection& selection) {
    // fish and sharks are always in the dict. Each selected group adds its own keys, so a
    // selection of pairs alone gives fish, sharks, radius and the three g arrays.
    const FieldMeasures m = MeasureField(field, selection);
    py::dict out;
    out["fish"] = m.fish;
    out["sharks"] = m.sharks;
    if (selection.patches) {
        // The same five keys for each species, prefixed fish_ or shark_. The labels are computed
        // here from the field for that species' kind, separately from MeasureField.
        for (const auto& [species, patches, kind] :
             {std::tuple{"fish", &m.fishPatches, FieldLayers::Fish},
              std::tuple{"shark", &m.sharkPatches, FieldLayers::Shark}}) {
            const std::string name(species);
            out[py::str(name + "_patches")] = patches->patches;
            out[py::str(name + "_patch_mean")] = patches->meanSize;
            out[py::str(name + "_patch_max")] = patches->largest;
            out[py::str(name + "_bins")] = ArrayOf(patches->bins.data(), patches->bins.size());
            out[py::str(name + "_labels")] = Labels(field, static_cast<std::uint8_t>(kind));
        }
        // Bin b holds patches of 2^b to 2^(b+1) - 1 cells, so its lower bound is 1 << b: bins 0, 1
        // and 2 start at 1, 2 and 4 cells.
        std::vector<std::int32_t> lower(kPatchBins);
        for (int b = 0; b < kPatchBins; ++b) {
            lower[static_cast<std::size_t>(b)] = 1 << b;
        }
        out["bin_lower"] = ArrayOf(lower.data(), lower.size());
    }
    if (selection.interface) {
        out["contacts_per_shark"] = m.contactsPerShark;
    }
    if (selection.pairs) {
        // The radii run from 1 to kPairRadii, so index i of g_ff, g_ss and g_fs is the distance i
        // + 1.
        std::vector<std::int32_t> radius(kPairRadii);
        for (int r = 1; r <= kPairRadii; ++r) {
            radius[static_cast<std::size_t>(r - 1)] = r;
        }
        out["radius"] = ArrayOf(radius.data(), radius.size());
        out["g_ff"] = ArrayOf(m.fishFish.data(), m.fishFish.size());
        out["g_ss"] = ArrayOf(m.sharkShark.data(), m.sharkShark.size());
        out["g_fs"] = ArrayOf(m.fishShark.data(), m.fishShark.size());
    }
    return out;
}

using AgeArray = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;

// ensure converts what it can to a C-ordered int64 array and gives an empty handle otherwise,
// which becomes the TypeError below. Any integer or float dtype is accepted here, unlike
// from_layers.
py::dict MeasureGivenField(const CallArguments& a) {
    const AgeArray fish = AgeArray::ensure(a["fish_ages"]);
    const AgeArray sharks = AgeArray::ensure(a["shark_ages"]);
    if (!fish || !sharks) {
        throw py::type_error("measure_field: fish_ages and shark_ages must be arrays of numbers");
    }
    // Each layer must be two-dimensional and square, with 1 to MaxFieldSize cells a side.
    for (const auto& [name, layer] : {std::pair{"fish_ages", &fish}, {"shark_ages", &sharks}}) {
        if (layer->ndim() != 2 || layer->shape(0) != layer->shape(1) || layer->shape(0) < 1 ||
            layer->shape(0) > MaxFieldSize) {
            throw py::value_error(std::string("measure_field: ") + name +
                                  " must be a square array of 1 to " +
                                  std::to_string(MaxFieldSize) + " cells a side");
        }
    }
    // Both layers are square by now, so comparing their first extents compares the whole shapes.
    if (fish.shape(0) != sharks.shape(0)) {
        throw py::value_error("measure_field: fish_ages and shark_ages differ in shape");
    }
    // side * side cells. The C-ordered data is walked flat, so cell `at` is row at / side, column
    // at % side.
    const auto cells = static_cast<std::size_t>(fish.size());
    std::vector<std::uint8_t> kind(cells);
    for (std::size_t at = 0; at < cells; ++at) {
        // Any age other than 0 is an animal; the kind as a snapshot has it.
        kind[at] = FieldLayers::KindOf(fish.data()[at] != 0, sharks.data()[at] != 0);
    }
    // The selection is read after the arrays, so a bad array is reported before a bad measure
    // string.
    const MeasureSelection selection = SelectionOf(a["measure"], "measure_field");
    return MeasuresDict({static_cast<int>(fish.shape(0)), kind}, selection);
}

// The ocean's field always has LiveOcean::Edge cells a side. The chronon read from the same Layers
// call is added to the dict so the values can be matched to a row of the batch table.
py::dict MeasureOcean(const LiveOcean& ocean, const CallArguments& a) {
    const MeasureSelection selection = SelectionOf(a["measure"], "Ocean.measures");
    const OceanLayers layers = ocean.Layers();
    std::vector<std::uint8_t> kind(LiveOcean::Cells);
    for (std::size_t at = 0; at < kind.size(); ++at) {
        // Layers keeps a fish and a shark that share a cell, so KindOf is given both and decides
        // what such a cell counts as.
        kind[at] = FieldLayers::KindOf(layers.fishAges[at], layers.sharkAges[at]);
    }
    py::dict out = MeasuresDict({LiveOcean::Edge, kind}, selection);
    out["chronon"] = layers.chronon;
    return out;
}

constexpr const char* kMeasureFieldDoc =
    R"doc(The spatial measures of a field given as two square arrays indexed [y, x] (1 to 73
cells a side; 0 no animal, any other value an animal; a fish wins a cell it shares with a
shark), the field wrapping at its edges as the ocean's does. `measure`: a comma-separated
list of 'patches', 'pairs', 'interface' or 'all' (None: all). Returns a dict:
fish, sharks; with patches fish_patches, fish_patch_mean, fish_patch_max, fish_bins (patches
of bin_lower[b] .. 2 * bin_lower[b] - 1 cells), fish_labels (the patch of each cell, 0 for
none, patches numbered from 1 row by row; 4-neighbourhood) and the same for the sharks
(shark_patches, ...); with
interface contacts_per_shark (fish–shark neighbour pairs per shark); with pairs radius
(1 .. 36) and g_ff, g_ss, g_fs: the pair correlation at each Chebyshev distance
max(abs(dx), abs(dy)) on the torus, 1 on average for a field placed at random, NaN where no pair
can be. These are the columns of kelvane-batch --measures.
)doc";

constexpr const char* kOceanMeasuresDoc =
    R"doc(The spatial measures of the field the ocean shows (see kelvane.measure_field), with
its chronon: the values the batch runner's --measures table has for that chronon.
)doc";

// measure_every must be a whole number from 1 to the int32 maximum.
constexpr SettingRange kMeasureEveryRange{"measure_every", 1, kInt32Max};

}  // namespace

// Neither argument leaves the default SweepMeasuring with nothing selected. measure_every alone
// selects everything through SelectionOf(None), and measure alone measures every chronon.
SweepMeasuring ReadMeasuring(const py::object& measure, const py::object& every, const char* call) {
    SweepMeasuring measuring;
    if (measure.is_none() && every.is_none()) {
        return measuring;
    }
    measuring.selection = SelectionOf(measure, call);
    measuring.every = every.is_none() ? 1 : ReadWhole(every, kMeasureEveryRange);
    return measuring;
}

py::object MakeMeasuresTable(const SweepPlan& plan,
                             const std::vector<std::vector<MeasuredChronon>>& measured,
                             const MeasureSelection& selection, const py::dict& record) {
    // The row count is the total of all runs' measured chronons, so each column is allocated once
    // at its full length.
    std::size_t rows = 0;
    for (const auto& run : measured) {
        rows += run.size();
    }
    // Each row's values are written in the order run number, seed, each kRuleParameters setting,
    // chronon, then MeasuresTable::Values. `column` advances in step with `names`, so Columns must
    // list the same count in the same order.
    const std::vector<MeasuresTable::MeasuresColumn> names = MeasuresTable::Columns(selection);
    // The run's columns, as the long table has them, then the chronon and the values.
    std::vector<std::vector<double>> values(names.size(), std::vector<double>(rows));
    std::size_t at = 0;
    for (std::size_t k = 0; k < measured.size(); ++k) {
        // plan.Run numbers its runs from 1, so measured[k] belongs to plan run k + 1.
        const PlannedRun run = plan.Run(static_cast<std::int64_t>(k) + 1);
        std::vector<double> runValues = {static_cast<double>(run.number),
                                         static_cast<double>(run.seed)};
        for (const RuleParameter& p : kRuleParameters) {
            runValues.push_back(static_cast<double>(p.get(run.settings)));
        }
        for (const MeasuredChronon& m : measured[k]) {
            std::size_t column = 0;
            for (const double v : runValues) {
                values[column++][at] = v;
            }
            values[column++][at] = m.chronon;
            for (const MeasuresTable::MeasureValue& v :
                 MeasuresTable::Values(m.measures, selection)) {
                values[column++][at] = v.value;
            }
            ++at;
        }
    }
    // Columns flagged whole go back from double to int64; the rest stay float64. A double holds
    // every integer up to 2^53 exactly, so a uint32 seed survives the round trip.
    std::vector<NamedColumn> columns;
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (names[c].whole) {
            py::array_t<std::int64_t> column(static_cast<py::ssize_t>(rows));
            std::transform(values[c].begin(), values[c].end(), column.mutable_data(),
                           [](double v) { return static_cast<std::int64_t>(v); });
            columns.emplace_back(names[c].name, std::move(column));
        } else {
            columns.emplace_back(names[c].name, ArrayOf(values[c].data(), rows));
        }
    }
    return MakeTable(TableKind::Columns, columns, record);
}

// The call takes args and kwargs whole so that CallArguments can check them against
// kMeasureFieldForm. WithSignature puts the signature line before the docstring.
void BindMeasures(py::module_& module) {
    module.def(
        "measure_field",
        [](const py::args& args, const py::kwargs& kwargs) {
            return MeasureGivenField(CallArguments(kMeasureFieldForm, args, kwargs));
        },
        WithSignature("measure_field(fish_ages, shark_ages, *, measure=None)", kMeasureFieldDoc)
            .c_str());
    // reinterpret_borrow wraps the Ocean class already in the module without binding it again;
    // this is why Ocean must be bound before BindMeasures.
    auto ocean = py::reinterpret_borrow<py::class_<PythonOcean>>(module.attr("Ocean"));
    ocean.def(
        "measures",
        [](const PythonOcean& self, const py::args& args, const py::kwargs& kwargs) {
            // self.Use() gives the live ocean, so the measures describe the chronon it shows at
            // the moment of the call.
            return MeasureOcean(self.Use(), CallArguments(kOceanMeasuresForm, args, kwargs));
        },
        WithSignature("measures($self, *, measure=None)", kOceanMeasuresDoc).c_str());
}

}  // namespace kelvane
