#include "ExploreBinding.h"

#include <pybind11/numpy.h>

#include <string>
#include <vector>

#include "CallArguments.h"
#include "Design.h"
#include "RuleKeywords.h"
#include "SeedArgument.h"
#include "SettingValues.h"
#include "SweepRequest.h"

namespace py = pybind11;

namespace kelvane {

namespace {

// The most points a sample takes, as --sample takes them.
constexpr SettingRange kPointsRange{"n", 2, 1000000};

constexpr const char* kSampleDoc =
    R"doc(The design of a sample over the values given: a dict of numpy columns, one per setting as
the tables name them (variant2 as bools), one row per combination, the rows that
kelvane-batch --sample METHOD:N --write-design FILE writes with the same seed and values.

method is "lhs" (a Latin hypercube drawn from seed: in every varied setting each of n equal
strata of its values holds one point) or "sobol" (the first n points of the Sobol sequence;
no seed). A setting given a sequence of values (a list, tuple, range or numpy array; variant2:
a sequence of bools) is varied over them, one given a number keeps it, one not given keeps its
default. A point's coordinate u in [0, 1) takes the value at place floor(u * count) of the
setting's values; points that fall on one combination give one row. pandas.DataFrame(design)
makes it a table, and kelvane.sweep runs it. ValueError without a varied setting.
)doc";

// The settings' keywords, each None by default: a setting not given keeps its default.
std::string SampleKeywords() {
    std::string text;
    for (const std::string& name : RuleKeywords()) {
        text += (text.empty() ? "" : ", ") + name + "=None";
    }
    return text;
}

py::dict Sample(const CallArguments& a) {
    const std::string method = py::cast<std::string>(py::str(a["method"]));
    if (method != "lhs" && method != "sobol") {
        throw py::value_error("method takes 'lhs' or 'sobol', not " +
                              std::string(py::repr(a["method"])));
    }
    const auto count = static_cast<std::size_t>(ReadWhole(a["n"], kPointsRange));
    const std::uint32_t seed = ReadSeed(a["seed"]);
    SweepRequest request;
    for (const RuleParameter& p : kRuleParameters) {
        const py::object value = a[std::string(p.column)];
        if (value.is_none()) {
            continue;
        }
        if (p.variation == Variation::Switch) {
            const std::vector<bool> switches =
                py::isinstance<py::bool_>(value)
                    ? std::vector<bool>{ReadSwitch(value, std::string(p.column).c_str())}
                    : ReadSwitchValues(value, std::string(p.column).c_str());
            request.SetValues(p.parameter, {switches.begin(), switches.end()});
        } else {
            request.SetValues(p.parameter, ReadWholeValues(value, RangeOf(p.parameter)));
        }
    }
    const std::vector<DesignRow> rows = explore::SampleDesign(request, method, count, seed);
    if (rows.empty()) {
        throw py::value_error(
            "sample needs a sequence of values of at least one setting, e.g. "
            "fish_breed=range(2, 31)");
    }
    py::dict design;
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        const RuleParameter& p = kRuleParameters[i];
        if (p.variation == Variation::Switch) {
            py::array_t<bool> column(static_cast<py::ssize_t>(rows.size()));
            for (std::size_t r = 0; r < rows.size(); ++r) {
                column.mutable_data()[r] = rows[r].values[i] != 0;
            }
            design[py::str(std::string(p.column))] = column;
        } else {
            py::array_t<std::int32_t> column(static_cast<py::ssize_t>(rows.size()));
            for (std::size_t r = 0; r < rows.size(); ++r) {
                column.mutable_data()[r] = rows[r].values[i];
            }
            design[py::str(std::string(p.column))] = column;
        }
    }
    return design;
}

}  // namespace

void RegisterExplore(py::module_& module) {
    static const CallForm sampleForm{
        "sample", {"method", "n"}, 2, Joined({"seed"}, RuleKeywords()), 0};
    module.def(
        "sample",
        [](const py::args& args, const py::kwargs& kwargs) {
            return Sample(CallArguments(sampleForm, args, kwargs));
        },
        WithSignature("sample(method, n, *, seed=None, " + SampleKeywords() + ")", kSampleDoc)
            .c_str());
}

}  // namespace kelvane
