#include "SnapshotBinding.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CallArguments.h"
#include "FieldLayers.h"
#include "LiveOcean.h"
#include "PythonOcean.h"
#include "SettingValues.h"
#include "SnapshotFile.h"
#include "StagedFile.h"

namespace py = pybind11;

namespace kelvane {

namespace {

const CallForm kFromSnapshotForm{"Ocean.from_snapshot", {"path"}, 1, {"run", "chronon"}, 0};
const CallForm kToSnapshotForm{"Ocean.to_snapshot", {"path"}, 1, {"run"}, 0};

constexpr SettingRange kRunRange{"run", 1, std::numeric_limits<std::int64_t>::max()};
constexpr SettingRange kSnapshotChrononRange{"chronon", 1, kInt32Max};

// A path given as str, bytes or os.PathLike, as open() takes it.
std::string PathOf(const py::object& path) {
    const py::object name = py::module_::import("os").attr("fsdecode")(path);
    return name.cast<std::string>();
}

// A file that is not there raises what open() raises for it; every other fault of the
// file (no snapshot file, damaged, no such run) a ValueError naming the file.
void RequireReadable(const std::string& path) {
    if (::access(path.c_str(), R_OK) != 0) {
        const int error = errno;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        errno = error;
        throw py::error_already_set();
    }
}

// "1, 6, 11, ..., 96 (20 snapshots)": the chronons a run holds, briefly.
std::string ChrononList(const std::vector<std::int32_t>& chronons) {
    std::string text;
    const std::size_t shown = chronons.size() <= 4 ? chronons.size() : 3;
    for (std::size_t i = 0; i < shown; ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(chronons[i]);
    }
    if (shown < chronons.size()) {
        text += ", ..., " + std::to_string(chronons.back());
    }
    return text + " (" + std::to_string(chronons.size()) + " snapshots)";
}

std::int64_t ChosenRun(const SnapshotReader& reader, const std::string& path,
                       const py::object& run) {
    const std::vector<std::int64_t> runs = reader.Runs();
    if (!run.is_none()) {
        const std::int64_t number = ReadWhole(run, kRunRange);
        if (!std::binary_search(runs.begin(), runs.end(), number)) {
            throw py::value_error("'" + path + "' holds no run " + std::to_string(number) +
                                  (runs.empty() ? ": it holds none"
                                                : " (its runs: " + std::to_string(runs.front()) +
                                                      " to " + std::to_string(runs.back()) + ")"));
        }
        return number;
    }
    if (runs.size() != 1) {
        throw py::value_error("'" + path + "' holds " + std::to_string(runs.size()) + " runs" +
                              (runs.empty() ? ""
                                            : " (" + std::to_string(runs.front()) + " to " +
                                                  std::to_string(runs.back()) + ")") +
                              ": give run=");
    }
    return runs.front();
}

// The index of the snapshot at `chronon` (None: the run's last).
std::size_t ChosenSnapshot(const std::vector<std::int32_t>& chronons, const std::string& path,
                           std::int64_t run, const py::object& chronon) {
    if (chronons.empty()) {
        throw py::value_error("'" + path + "': run " + std::to_string(run) + " holds no snapshot");
    }
    if (chronon.is_none()) {
        return chronons.size() - 1;
    }
    const auto wanted = static_cast<std::int32_t>(ReadWhole(chronon, kSnapshotChrononRange));
    const auto at = std::find(chronons.begin(), chronons.end(), wanted);
    if (at == chronons.end()) {
        throw py::value_error("'" + path + "': run " + std::to_string(run) +
                              " has no snapshot at chronon " + std::to_string(wanted) +
                              "; its chronons: " + ChrononList(chronons));
    }
    return static_cast<std::size_t>(at - chronons.begin());
}

std::unique_ptr<PythonOcean> FromSnapshot(const CallArguments& a) {
    const std::string path = PathOf(a["path"]);
    RequireReadable(path);
    try {
        const SnapshotReader reader(path);
        const std::int64_t run = ChosenRun(reader, path, a["run"]);
        const SnapshotRun described = reader.Run(run);
        const std::size_t index = ChosenSnapshot(reader.Chronons(run), path, run, a["chronon"]);
        const FieldLayers field = reader.Layers(run, index);
        if (field.edge != LiveOcean::Edge) {
            throw py::value_error("'" + path + "': run " + std::to_string(run) +
                                  " has a field of " + std::to_string(field.edge) + " x " +
                                  std::to_string(field.edge) + " cells; an Ocean's is " +
                                  std::to_string(LiveOcean::Edge) + " x " +
                                  std::to_string(LiveOcean::Edge));
        }
        // The model's own layers, a fish and a shark sharing a cell included: they are not
        // checked against the rules, as an unpickled ocean's are not.
        const OceanLayers layers{field.chronon, field.fishAge, field.sharkAge, field.fasting};
        return std::make_unique<PythonOcean>(
            std::make_unique<LiveOcean>(layers, described.rules, described.seed, field.generator));
    } catch (const SnapshotError& error) {
        throw py::value_error(error.what());
    } catch (const std::invalid_argument& error) {
        throw py::value_error("'" + path + "': " + error.what());
    }
}

// The ocean as a snapshot, as LayersOf takes it from a run.
FieldLayers FieldOf(const LiveOcean& ocean) {
    const OceanLayers layers = ocean.Layers();
    FieldLayers field;
    field.edge = LiveOcean::Edge;
    field.chronon = layers.chronon;
    field.fishAge = layers.fishAges;
    field.sharkAge = layers.sharkAges;
    field.fasting = layers.fasting;
    field.kind.resize(field.Cells());
    for (std::size_t at = 0; at < field.Cells(); ++at) {
        field.kind[at] = FieldLayers::KindOf(field.fishAge[at], field.sharkAge[at]);
    }
    field.generator = ocean.GeneratorState();
    return field;
}

// Written as kelvane-batch writes its outputs (StagedFile): the file under the name is
// always complete, a failure leaves what was there before, a link's target is replaced, a
// device or a pipe is written directly, and a replaced file keeps its permission bits.
void ToSnapshot(const LiveOcean& ocean, const CallArguments& a) {
    const std::string path = PathOf(a["path"]);
    const SnapshotRun run{a["run"].is_none() ? 1 : ReadWhole(a["run"], kRunRange), ocean.Seed(),
                          ocean.CurrentRules()};
    const FieldLayers field = FieldOf(ocean);
    int error = 0;
    try {
        // A pipe's writer waits for its reader, which may be another Python thread.
        const py::gil_scoped_release writing;
        error = WriteFromScratch(path, [&](const std::string& scratch) {
            SnapshotWriter writer(scratch);
            writer.BeginRun(run);
            writer.Add(field);
            writer.Close();
        });
    } catch (const SnapshotError& failure) {
        // The scratch file's name means nothing to the caller: the cause is told for `path`.
        throw py::value_error("'" + path + "': the snapshot could not be written (" +
                              failure.what() + ")");
    }
    if (error != 0) {
        // OSError picks the subclass by the error: FileNotFoundError for a missing folder,
        // PermissionError, IsADirectoryError.
        errno = error;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw py::error_already_set();
    }
}

constexpr const char* kFromSnapshotDoc =
    R"doc(The ocean of a snapshot file, as `kelvane-batch --snapshots FILE.h5` writes it
(or to_snapshot): the field of run `run` (None: the file's only run) at chronon `chronon`
(None: the run's last snapshot), with the run's seed and settings. The file stores the
generator's state with every snapshot, so the ocean goes on exactly as the run did: stepped
on, its chronons are the run's next rows in the table. OSError when the file cannot be
read; ValueError, naming the file, when it is no snapshot file or lacks that run or
chronon (the message lists the chronons it holds).
)doc";

constexpr const char* kToSnapshotDoc =
    R"doc(Writes the ocean as it is to a snapshot file at `path` (HDF5, the layout of
`kelvane-batch --snapshots`): one run, numbered `run`, with one snapshot, the generator's
state included, so that Ocean.from_snapshot(path) goes on exactly as this ocean would. h5py
reads it. The file is written as kelvane-batch writes its outputs: beside its name and
renamed into place, so that an existing file is replaced only by a complete one and keeps its
permission bits; a symbolic link's target is replaced, a device or a pipe written directly.
FileNotFoundError when the folder is not there, PermissionError when the file may not be
written, IsADirectoryError for a folder; nothing is written then.
)doc";

}  // namespace

void BindSnapshots(py::module_& module) {
    auto ocean = py::reinterpret_borrow<py::class_<PythonOcean>>(module.attr("Ocean"));
    ocean.def_static(
        "from_snapshot",
        [](const py::args& args, const py::kwargs& kwargs) {
            return FromSnapshot(CallArguments(kFromSnapshotForm, args, kwargs));
        },
        WithSignature("from_snapshot(path, *, run=None, chronon=None)", kFromSnapshotDoc).c_str());
    ocean.def(
        "to_snapshot",
        [](const PythonOcean& self, const py::args& args, const py::kwargs& kwargs) {
            ToSnapshot(self.Use(), CallArguments(kToSnapshotForm, args, kwargs));
        },
        WithSignature("to_snapshot($self, path, *, run=1)", kToSnapshotDoc).c_str());
}

}  // namespace kelvane
