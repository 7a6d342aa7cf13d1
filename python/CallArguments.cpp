/*
 * Binds the arguments of one Python call to the names of a CallForm and reports misuse as a
 * single-line TypeError. The constructor first lays positions onto the slots, then keywords, then
 * checks the required names, and warns last about keyword-only names given by position. operator[]
 * reads a bound value back by name. The free helpers build the pieces of these messages, join name
 * lists into a form, raise warnings at the caller's line and prefix docstrings with a signature.
 */
#include "CallArguments.h"

#include <algorithm>
#include <stdexcept>

namespace py = pybind11;

namespace kelvane {

namespace {

std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// "; did you mean 'fish_breed'?" for a near miss, else the names the call takes.
std::string Suggestion(const std::string& given, const std::vector<std::string>& names) {
    py::list known;
    for (const std::string& name : names) {
        known.append(name);
    }
    // get_close_matches with n=1 and cutoff 0.75 returns at most one known name that is similar
    // enough to the given one. An empty result falls back to listing every name the call takes.
    const py::list close =
        py::module_::import("difflib").attr("get_close_matches")(given, known, 1, 0.75);
    if (!close.empty()) {
        return "; did you mean " + Quoted(py::str(close[0])) + "?";
    }
    return " (it takes " + Listed(names) + ")";
}

}  // namespace

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void Warn(PyObject* category, const std::string& message) {
    // Level 1 is the Python line that made the call: a compiled function has no frame.
    if (PyErr_WarnEx(category, message.c_str(), 1) != 0) {
        throw py::error_already_set();
    }
}

CallArguments::CallArguments(const CallForm& form, const py::args& args, const py::kwargs& kwargs)
    : names_(form.positional), values_(form.positional.size() + form.keywordOnly.size()) {
    // Keyword-only names follow the positional ones, so slot i of values_ always belongs to
    // names_[i].
    names_.insert(names_.end(), form.keywordOnly.begin(), form.keywordOnly.end());
    const std::string call = form.name + "()";
    const std::size_t positional = form.positional.size();
    // Positions past the positional names are still accepted, up to formerlyPositional more. For
    // sweep's form (2 positional, 3 formerly positional), five positions are taken and the third
    // to fifth fill runs, threads and stop_at_extinction.
    const std::size_t accepted = positional + form.formerlyPositional;
    if (args.size() > accepted) {
        throw py::type_error(call + " takes " + std::to_string(positional) +
                             " positional argument" + (positional == 1 ? "" : "s") + " but " +
                             std::to_string(args.size()) +
                             (args.size() == 1 ? " was given" : " were given"));
    }
    std::vector<std::string> late;
    for (std::size_t i = 0; i < args.size(); ++i) {
        values_[i] = py::reinterpret_borrow<py::object>(args[i]);
        if (i >= positional) {
            // A late position i fills keyword-only slot i - positional, because names_ continues
            // there. Its name is kept for the deprecation warning.
            late.push_back(form.keywordOnly[i - positional]);
        }
    }
    for (const auto& [key, value] : kwargs) {
        const std::string name = py::str(key);
        const auto found = std::find(names_.begin(), names_.end(), name);
        if (found == names_.end()) {
            throw py::type_error(call + " got an unexpected keyword argument " + Quoted(name) +
                                 Suggestion(name, names_));
        }
        py::object& slot = values_[static_cast<std::size_t>(found - names_.begin())];
        // kwargs keys are unique, so a filled slot here was filled by a position.
        if (slot) {
            throw py::type_error(call + " got multiple values for argument " + Quoted(name));
        }
        slot = py::reinterpret_borrow<py::object>(value);
    }
    // Only the first `required` positional names must be present; any other slot may stay null and
    // reads as None.
    for (std::size_t i = 0; i < form.required; ++i) {
        if (!values_[i]) {
            throw py::type_error(call + " missing required argument " + Quoted(form.positional[i]));
        }
    }
    // The warning comes after every check, so a faulty call raises its TypeError and gives no
    // warning. sweep(1, 100, 4) warns that runs is given by position and suggests sweep(seed,
    // chronons, runs=...).
    if (!late.empty()) {
        std::string keywords;
        for (const std::string& name : late) {
            keywords += (keywords.empty() ? "" : ", ") + name + "=...";
        }
        Warn(PyExc_DeprecationWarning,
             call + ": " + Listed(late) + (late.size() == 1 ? " is" : " are") +
                 " given by position, which the next release will refuse; give " +
                 (late.size() == 1 ? "it" : "them") + " by keyword: " + form.name + "(" +
                 Listed(std::vector<std::string>(
                     form.positional.begin(),
                     form.positional.begin() + static_cast<std::ptrdiff_t>(form.required))) +
                 ", " + keywords + ")");
    }
}

py::object CallArguments::operator[](const std::string& name) const {
    const auto found = std::find(names_.begin(), names_.end(), name);
    // An unknown name here is a lookup the form never declared, not a caller's mistake, hence
    // logic_error rather than TypeError.
    if (found == names_.end()) {
        throw std::logic_error("a call form without the argument " + name);
    }
    const py::object& value = values_[static_cast<std::size_t>(found - names_.begin())];
    if (value) {
        return value;
    }
    return py::none();
}

std::string WithSignature(const std::string& signature, const char* text) {
    // The name(arguments) line, "--" and an empty line are the layout inspect parses as a text
    // signature.
    return signature + "\n--\n\n" + text;
}

}  // namespace kelvane
