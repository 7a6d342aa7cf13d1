/*
 * Converts Python arguments into checked settings: single integers and switches, sweep sequences
 * of either, and whole rule sets. Each reader first sorts the value into a switch, an integer or a
 * sequence, then range-checks it. A wrong kind raises TypeError and a bad value raises ValueError,
 * both naming the setting. The sequence readers run the single-value readers on each item.
 */
#include "SettingValues.h"

#include <string>
#include <type_traits>

namespace py = pybind11;

namespace kelvane {

namespace {

std::string TypeName(py::handle value) {
    // The C-level type name, used only in error messages.
    return Py_TYPE(value.ptr())->tp_name;
}

// Python's bool or numpy's: both are integers to Python, but a switch is not a number.
bool IsSwitch(py::handle value) {
    if (PyBool_Check(value.ptr())) {
        return true;
    }
    // Only a program that has imported numpy can pass numpy's; the check imports nothing.
    const auto numpy =
        py::reinterpret_steal<py::object>(PyImport_GetModule(py::str("numpy").ptr()));
    return numpy && py::isinstance(value, numpy.attr("bool_"));
}

bool IsTextOrBytes(py::handle value) {
    return PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()) ||
           PyByteArray_Check(value.ptr());
}

// The value as a Python int when it is an integer (int, numpy integer, anything with
// __index__), else an empty object; never a switch.
py::object AsInteger(py::handle value) {
    // Switches are refused first because Python's bool has __index__; without this check True
    // would pass as 1.
    if (IsSwitch(value) || PyIndex_Check(value.ptr()) == 0) {
        return {};
    }
    PyObject* index = PyNumber_Index(value.ptr());
    if (index == nullptr) {
        PyErr_Clear();  // e.g. a numpy array of more than one element
        return {};
    }
    return py::reinterpret_steal<py::object>(index);
}

[[noreturn]] void RefuseOutOfRange(const py::object& integer, const SettingRange& range) {
    std::string text = py::str(integer);
    constexpr std::size_t kShown = 30;  // 2**1000 need not fill the screen
    if (text.size() > kShown) {
        text = text.substr(0, kShown) + "...";
    }
    throw py::value_error(std::string(range.name) + " must be from " + std::to_string(range.low) +
                          " to " + std::to_string(range.high) + ", not " + text);
}

std::int64_t WholeInRange(const py::object& integer, const SettingRange& range) {
    int overflow = 0;
    // An integer beyond long long sets overflow instead of failing, so a huge value still gets the
    // range message.
    const long long number = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
    // A result of -1 is only a failure when a Python error is pending.
    if (number == -1 && PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    if (overflow != 0 || number < range.low || number > range.high) {
        RefuseOutOfRange(integer, range);
    }
    return number;
}

// A sequence of values for a sweep, or an empty object when the value is no sequence.
py::object AsValueSequence(py::handle value) {
    // Strings and bytes count as sequences to Python, but they are refused here, so "12" raises
    // TypeError instead of sweeping over characters. Sets and dicts fail PySequence_Check.
    if (IsTextOrBytes(value) || PySequence_Check(value.ptr()) == 0) {
        return {};
    }
    // A zero-dimensional numpy array claims to be a sequence but has no length.
    if (PyObject_Length(value.ptr()) < 0) {
        PyErr_Clear();
        return {};
    }
    return py::reinterpret_borrow<py::object>(value);
}

template <typename Value, typename ReadOne>
std::vector<Value> ReadValues(py::handle value, const char* name, const char* kind,
                              ReadOne readOne) {
    const py::object sequence = AsValueSequence(value);
    if (!sequence) {
        throw py::type_error(std::string(name) + " must be " + kind +
                             " or a sequence of them, not " + TypeName(value));
    }
    std::vector<Value> values;
    // Each item goes through the single-value reader, so a nested list, or a bool in a number
    // sweep, raises TypeError naming the setting.
    for (const py::handle item : sequence) {
        values.push_back(readOne(item));
    }
    if (values.empty()) {
        throw py::value_error(std::string(name) + " is an empty sequence: a sweep needs a value");
    }
    // For [10, 20, 10] the message names 10; for switches the repeated value is shown as True or
    // False.
    if (const auto repeated = RepeatedValue({values.begin(), values.end()})) {
        const std::string shown = std::is_same_v<Value, bool> ? (*repeated != 0 ? "True" : "False")
                                                              : std::to_string(*repeated);
        throw py::value_error(std::string(name) + " lists " + shown + " more than once in " +
                              std::string(py::repr(value)) +
                              "; give each value once (runs= makes replicates)");
    }
    return values;
}

}  // namespace

std::int64_t ReadWhole(py::handle value, const SettingRange& range) {
    const py::object integer = AsInteger(value);
    if (!integer) {
        throw py::type_error(std::string(range.name) + " must be an integer, not " +
                             TypeName(value));
    }
    return WholeInRange(integer, range);
}

bool ReadSwitch(py::handle value, const char* name) {
    if (!IsSwitch(value)) {
        throw py::type_error(std::string(name) + " must be True or False, not " + TypeName(value));
    }
    // PyObject_IsTrue returns -1 on error, so only 1 counts as True.
    return PyObject_IsTrue(value.ptr()) == 1;
}

std::vector<std::int32_t> ReadWholeValues(py::handle value, const SettingRange& range) {
    // A single integer becomes a one-value sweep. Anything else must be a sequence.
    if (const py::object integer = AsInteger(value)) {
        return {static_cast<std::int32_t>(WholeInRange(integer, range))};
    }
    return ReadValues<std::int32_t>(value, range.name, "an integer", [&range](py::handle item) {
        return static_cast<std::int32_t>(ReadWhole(item, range));
    });
}

std::vector<bool> ReadSwitchValues(py::handle value, const char* name) {
    if (IsSwitch(value)) {
        return {PyObject_IsTrue(value.ptr()) == 1};
    }
    return ReadValues<bool>(value, name, "True or False",
                            [name](py::handle item) { return ReadSwitch(item, name); });
}

Rules ReadRules(const RuleArguments& arguments, const Rules& base) {
    // A null object and None both leave the base's value in place.
    auto given = [](const py::object& value) { return value && !value.is_none(); };
    Rules rules = base;
    for (const RuleParameter& p : kRuleParameters) {
        const py::object& value = arguments[static_cast<std::size_t>(p.parameter)];
        if (!given(value)) {
            continue;
        }
        // Switches are stored as 1 or 0. Numbers are checked against the parameter's own limits
        // from RangeOf.
        p.set(rules, p.variation == Variation::Switch
                         ? (ReadSwitch(value, std::string(p.column).c_str()) ? 1 : 0)
                         : static_cast<std::int32_t>(ReadWhole(value, RangeOf(p.parameter))));
    }
    return rules;
}

}  // namespace kelvane
