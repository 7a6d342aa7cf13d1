#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace kelvane {

// How one of the module's calls takes its arguments, as Python binds
// `def name(p1, p2, *, k1=None, k2=None)`: names taken by position (the first `required`
// of them must be given) and names taken by keyword only. The first `formerlyPositional`
// keyword-only names were once taken by position after the positional ones; they still
// are, with a DeprecationWarning, until the release after next.
struct CallForm {
    std::string name;  // as the caller writes it: "sweep", "Ocean", "Ocean.set"
    std::vector<std::string> positional;
    std::size_t required = 0;
    std::vector<std::string> keywordOnly;
    std::size_t formerlyPositional = 0;
};

// The arguments of one call bound to the names of its form. A mistake (an unknown keyword,
// too many positions, a name given twice, a required one missing) raises a TypeError of
// one line that names it, and for a misspelt keyword the name meant, instead of
// pybind11's list of every overload with types shown as `object`.
class CallArguments {
public:
    CallArguments(const CallForm& form, const pybind11::args& args, const pybind11::kwargs& kwargs);

    // The value given for `name` (a name of the form), or None when it was not given.
    pybind11::object operator[](const std::string& name) const;

private:
    std::vector<std::string> names_;        // positional names, then keyword-only names
    std::vector<pybind11::object> values_;  // null where not given
};

// The names of a form made of two lists, in order.
std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second);

// Raises a Python warning of the given category (PyExc_UserWarning, ...) pointing at the
// caller's line; throws when the warning filters turn it into an error.
void Warn(PyObject* category, const std::string& message);

// A docstring that starts with the call's signature in the form Python's inspect reads
// (name(arguments), a line "--", an empty line), so that help(), editors and notebooks show
// the arguments with their defaults.
std::string WithSignature(const std::string& signature, const char* text);

}  // namespace kelvane
