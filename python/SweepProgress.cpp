#include "SweepProgress.h"

#include <string>

namespace py = pybind11;
using namespace pybind11::literals;

namespace kelvane {

namespace {

bool Importable(const char* module) {
    try {
        py::module_::import(module);
        return true;
    } catch (py::error_already_set& missing) {
        if (!missing.matches(PyExc_ImportError)) {
            throw;
        }
        return false;
    }
}

// tqdm's bar for where it is shown: a notebook's widget needs ipywidgets, without which
// tqdm.auto refuses in a notebook; the text bar works everywhere.
py::object BarType() {
    if (!Importable("tqdm")) {
        throw py::import_error(
            "progress=True needs tqdm (Debian: python3-tqdm); or pass a function of (runs "
            "finished, runs)");
    }
    return py::module_::import(Importable("ipywidgets") ? "tqdm.auto" : "tqdm").attr("tqdm");
}

}  // namespace

SweepProgress::SweepProgress(const py::object& argument) {
    if (argument.is_none() || argument.is(py::bool_(false))) {
        return;
    }
    if (argument.is(py::bool_(true))) {
        barType_ = BarType();
        return;
    }
    if (PyCallable_Check(argument.ptr()) != 0 && !py::isinstance<py::int_>(argument)) {
        callback_ = argument;
        return;
    }
    throw py::type_error(
        "progress must be True, False, None or a function of (runs finished, runs), not " +
        std::string(py::str(py::type::handle_of(argument).attr("__name__"))));
}

SweepProgress::~SweepProgress() {
    try {
        Finish();
    } catch (...) {  // an error on the way out of a failed sweep: the first one is raised
    }
}

void SweepProgress::Start(std::int64_t runs) {
    runs_ = runs;
    if (barType_) {
        bar_ = barType_("total"_a = runs, "unit"_a = "run", "desc"_a = "sweep");
    }
    Show(0);
}

void SweepProgress::Show(std::int64_t finished) {
    if (finished == shown_) {
        return;
    }
    if (bar_) {
        bar_.attr("update")(finished - std::max<std::int64_t>(shown_, 0));
    } else if (callback_) {
        callback_(finished, runs_);
    }
    shown_ = finished;
}

void SweepProgress::Finish() {
    if (bar_) {
        py::object bar = std::move(bar_);
        bar_ = py::object();
        bar.attr("close")();
    }
}

}  // namespace kelvane
