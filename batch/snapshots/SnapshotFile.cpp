#include "SnapshotFile.h"

#include "RuleParameters.h"

#include <hdf5.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

namespace kelvane {

namespace {

constexpr const char* kLayout = "kelvane snapshots 1";
constexpr int kDeflateLevel = 6;
constexpr hsize_t kGeneratorWords = 625;  // 624 words and the count used

// An HDF5 identifier closed by its kind's close function when it goes out of scope.
class Handle {
public:
    using Closer = herr_t (*)(hid_t);
    Handle() = default;
    Handle(hid_t id, Closer closer) : id_(id), closer_(closer) {}
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept
        : id_(std::exchange(other.id_, H5I_INVALID_HID)), closer_(other.closer_) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Reset();
            id_ = std::exchange(other.id_, H5I_INVALID_HID);
            closer_ = other.closer_;
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    hid_t get() const { return id_; }
    bool Valid() const { return id_ >= 0; }
    // Closes now; false when closing failed (for a file: writing out what it held).
    bool Reset() {
        bool closed = true;
        if (id_ >= 0 && closer_ != nullptr) {
            closed = closer_(id_) >= 0;
        }
        id_ = H5I_INVALID_HID;
        return closed;
    }

private:
    hid_t id_ = H5I_INVALID_HID;
    Closer closer_ = nullptr;
};

// HDF5 prints a stack of every failure on stderr unless told not to; our callers report
// failures in one line of their own.
void QuietHdf5() {
    static const bool quiet = [] {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        return true;
    }();
    (void)quiet;
}

// The cause of an HDF5 failure: the system's reason when the library left one (a full disk,
// no permission), else the library's innermost message.
std::string Cause() {
    const int error = errno;
    if (error != 0) {
        return std::strerror(error);
    }
    std::string message = "HDF5 error";
    H5Ewalk2(
        H5E_DEFAULT, H5E_WALK_DOWNWARD,
        [](unsigned, const H5E_error2_t* entry, void* data) -> herr_t {
            if (entry->desc != nullptr && *entry->desc != '\0') {
                *static_cast<std::string*>(data) = entry->desc;
            }
            return 0;
        },
        &message);
    return message;
}

Handle Scalar() {
    return {H5Screate(H5S_SCALAR), H5Sclose};
}

bool WriteAttribute(hid_t object, const char* name, std::int64_t value) {
    const Handle space = Scalar();
    const Handle attribute{
        H5Acreate2(object, name, H5T_STD_I64LE, space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose};
    return attribute.Valid() && H5Awrite(attribute.get(), H5T_NATIVE_INT64, &value) >= 0;
}

bool WriteText(hid_t object, const char* name, const std::string& text) {
    const Handle type{H5Tcopy(H5T_C_S1), H5Tclose};
    H5Tset_size(type.get(), text.size());
    const Handle space = Scalar();
    const Handle attribute{
        H5Acreate2(object, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose};
    return attribute.Valid() && H5Awrite(attribute.get(), type.get(), text.data()) >= 0;
}

// The integer attributes of a run, in one table for writing and reading: its number and
// seed, then one per parameter of the parameter table (named as the tables' columns), then
// the stop rule.
struct RunAttribute {
    std::string name;
    std::function<std::int64_t(const SnapshotRun&)> get;
    std::function<void(SnapshotRun&, std::int64_t)> set;
};
template <typename T>
T Narrow(std::int64_t value) {
    return static_cast<T>(value);
}
const std::vector<RunAttribute>& RunAttributes() {
    static const std::vector<RunAttribute> attributes = [] {
        std::vector<RunAttribute> made = {
            {"run", [](const SnapshotRun& r) { return r.number; },
             [](SnapshotRun& r, std::int64_t v) { r.number = v; }},
            {"seed", [](const SnapshotRun& r) { return std::int64_t{r.seed}; },
             [](SnapshotRun& r, std::int64_t v) { r.seed = Narrow<std::uint32_t>(v); }}};
        for (const RuleParameter& p : kRuleParameters) {
            made.push_back({std::string(p.column),
                            [&p](const SnapshotRun& r) { return std::int64_t{p.get(r.rules)}; },
                            [&p](SnapshotRun& r, std::int64_t v) {
                                p.set(r.rules, Narrow<std::int32_t>(v));
                            }});
        }
        made.push_back({"stop_at_extinction",
                        [](const SnapshotRun& r) { return std::int64_t{r.rules.stopAtExtinction}; },
                        [](SnapshotRun& r, std::int64_t v) { r.rules.stopAtExtinction = v != 0; }});
        return made;
    }();
    return attributes;
}

// One growing dataset of a run: a snapshot is one more row (a chronon, a layer, a
// generator state), written as one chunk.
struct Series {
    Handle dataset;
    hid_t memoryType = H5I_INVALID_HID;
    std::array<hsize_t, 3> row{};  // the extent of one row; rank entries used
    int rank = 1;
    hsize_t rows = 0;

    bool Create(hid_t group, const char* name, hid_t fileType, hid_t memType,
                std::array<hsize_t, 3> rowExtent, int rowRank, bool compress) {
        memoryType = memType;
        row = rowExtent;
        rank = rowRank + 1;
        std::array<hsize_t, 4> dims{0, row[0], row[1], row[2]};
        std::array<hsize_t, 4> maxDims{H5S_UNLIMITED, row[0], row[1], row[2]};
        std::array<hsize_t, 4> chunk{1, row[0], row[1], row[2]};
        if (rowRank == 0) {
            chunk[0] = 1024;  // chronons: many to a chunk
        }
        const Handle space{H5Screate_simple(rank, dims.data(), maxDims.data()), H5Sclose};
        const Handle properties{H5Pcreate(H5P_DATASET_CREATE), H5Pclose};
        if (H5Pset_chunk(properties.get(), rank, chunk.data()) < 0 ||
            H5Pset_obj_track_times(properties.get(), 0) < 0 ||
            (compress && (H5Pset_shuffle(properties.get()) < 0 ||
                          H5Pset_deflate(properties.get(), kDeflateLevel) < 0))) {
            return false;
        }
        // No chunk cache: each row's chunk is written, and its space taken, at Append, not
        // whenever a cache happens to be flushed (a checkpoint comes by the clock).
        const Handle access{H5Pcreate(H5P_DATASET_ACCESS), H5Pclose};
        if (H5Pset_chunk_cache(access.get(), H5D_CHUNK_CACHE_NSLOTS_DEFAULT, 0, 1.0) < 0) {
            return false;
        }
        dataset = Handle{H5Dcreate2(group, name, fileType, space.get(), H5P_DEFAULT,
                                    properties.get(), access.get()),
                         H5Dclose};
        return dataset.Valid();
    }

    bool Append(const void* data) {
        std::array<hsize_t, 4> extent{rows + 1, row[0], row[1], row[2]};
        if (H5Dset_extent(dataset.get(), extent.data()) < 0) {
            return false;
        }
        const Handle fileSpace{H5Dget_space(dataset.get()), H5Sclose};
        std::array<hsize_t, 4> start{rows, 0, 0, 0};
        std::array<hsize_t, 4> count{1, row[0], row[1], row[2]};
        const Handle memorySpace{H5Screate_simple(rank, count.data(), nullptr), H5Sclose};
        if (H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, start.data(), nullptr,
                                count.data(), nullptr) < 0 ||
            H5Dwrite(dataset.get(), memoryType, memorySpace.get(), fileSpace.get(), H5P_DEFAULT,
                     data) < 0) {
            return false;
        }
        ++rows;
        return true;
    }
};

// Creation properties of the given class (file, group) that leave out the objects' times:
// HDF5 stamps each object with the clock otherwise, and the same snapshots would not be the
// same bytes when made again. An invalid handle when the properties cannot be made.
Handle Untimed(hid_t propertyClass) {
    Handle properties{H5Pcreate(propertyClass), H5Pclose};
    if (properties.Valid() && H5Pset_obj_track_times(properties.get(), 0) < 0) {
        return Handle{H5I_INVALID_HID, H5Pclose};
    }
    return properties;
}

// File access that places every object by the order of the calls alone: without the
// blocks HDF5 otherwise gathers small objects in, which a flush (a checkpoint, timed by the
// clock) cuts short, the same snapshots land at the same places whenever flushes come.
Handle Unaggregated() {
    Handle properties{H5Pcreate(H5P_FILE_ACCESS), H5Pclose};
    if (properties.Valid() && (H5Pset_meta_block_size(properties.get(), 0) < 0 ||
                               H5Pset_small_data_block_size(properties.get(), 0) < 0)) {
        return Handle{H5I_INVALID_HID, H5Pclose};
    }
    return properties;
}

}  // namespace

std::string SnapshotGroupName(std::int64_t run) {
    return "run-" + std::to_string(run);
}

struct SnapshotWriter::Open {
    std::string at;  // where the file is while it is written
    Handle file;     // open from BeginRun to EndRun
    Handle group;
    Series chronon, kind, fishAge, sharkAge, fasting, generator;
    int edge = 0;
};

SnapshotWriter::SnapshotWriter(const std::string& path)
    : path_(path), open_(std::make_unique<Open>()) {
    Create(path);
}

void SnapshotWriter::Create(const std::string& path) {
    QuietHdf5();
    errno = 0;
    const Handle creation = Untimed(H5P_FILE_CREATE);
    const Handle access = Unaggregated();
    open_->file =
        Handle{H5Fcreate(path.c_str(), H5F_ACC_TRUNC, creation.get(), access.get()), H5Fclose};
    if (!open_->file.Valid()) {
        Fail("create");
    }
    if (!WriteText(open_->file.get(), "layout", kLayout) || !open_->file.Reset()) {
        Fail("write");
    }
    open_->at = path;
}

SnapshotWriter::SnapshotWriter(const std::string& path,
                               const std::function<bool(std::int64_t run)>& kept)
    : path_(path), open_(std::make_unique<Open>()) {
    // The kept runs are written afresh, in order, into a new file that then takes the old
    // one's place: HDF5 does not give back the space of removed groups, nor place what
    // follows as in one uninterrupted write, and the resumed file must be the same bytes.
    std::unique_ptr<SnapshotReader> before;
    try {
        before = std::make_unique<SnapshotReader>(path);
    } catch (const SnapshotError& error) {
        throw SnapshotError("cannot go on with '" + path_ + "': " + error.what());
    }
    const std::string fresh = path + ".resuming";
    Create(fresh);
    for (const std::int64_t run : before->Runs()) {
        if (!kept(run)) {
            continue;
        }
        BeginRun(before->Run(run));
        const std::size_t snapshots = before->Chronons(run).size();
        for (std::size_t index = 0; index < snapshots; ++index) {
            Add(before->Layers(run, index));
        }
        EndRun();
    }
    before.reset();
    errno = 0;
    if (std::rename(fresh.c_str(), path.c_str()) != 0) {
        Fail("write");
    }
    open_->at = path;
}

SnapshotWriter::~SnapshotWriter() = default;

void SnapshotWriter::Flush() {
    errno = 0;
    if (open_->file.Valid() && H5Fflush(open_->file.get(), H5F_SCOPE_GLOBAL) < 0) {
        Fail("write");
    }
}

void SnapshotWriter::Fail(const char* what) const {
    throw SnapshotError(std::string("cannot ") + what + " '" + path_ + "': " + Cause());
}

void SnapshotWriter::BeginRun(const SnapshotRun& run) {
    EndRun();
    errno = 0;
    Open& o = *open_;
    // The file is open for one run at a time: closed after each, whatever else happens
    // (checkpoints come by the clock), HDF5 lays out each run the same way.
    const Handle access = Unaggregated();
    o.file = Handle{H5Fopen(o.at.c_str(), H5F_ACC_RDWR, access.get()), H5Fclose};
    if (!o.file.Valid()) {
        Fail("write");
    }
    const Handle creation = Untimed(H5P_GROUP_CREATE);
    o.group = Handle{H5Gcreate2(o.file.get(), SnapshotGroupName(run.number).c_str(), H5P_DEFAULT,
                                creation.get(), H5P_DEFAULT),
                     H5Gclose};
    if (!o.group.Valid()) {
        Fail("write");
    }
    for (const RunAttribute& attribute : RunAttributes()) {
        if (!WriteAttribute(o.group.get(), attribute.name.c_str(), attribute.get(run))) {
            Fail("write");
        }
    }
    o.edge = 0;  // the layers are made with the first snapshot, when the edge is known
    if (!o.chronon.Create(o.group.get(), "chronon", H5T_STD_I32LE, H5T_NATIVE_INT32, {}, 0,
                          false) ||
        !o.generator.Create(o.group.get(), "generator", H5T_STD_U32LE, H5T_NATIVE_UINT32,
                            {kGeneratorWords}, 1, true)) {
        Fail("write");
    }
}

void SnapshotWriter::Add(const FieldLayers& layers) {
    Open& o = *open_;
    errno = 0;
    if (o.edge == 0) {
        o.edge = layers.edge;
        const auto edge = static_cast<hsize_t>(o.edge);
        const std::array<hsize_t, 3> plane{edge, edge};
        if (!o.kind.Create(o.group.get(), "kind", H5T_STD_U8LE, H5T_NATIVE_UINT8, plane, 2, true) ||
            !o.fishAge.Create(o.group.get(), "fish_age", H5T_STD_U8LE, H5T_NATIVE_UINT8, plane, 2,
                              true) ||
            !o.sharkAge.Create(o.group.get(), "shark_age", H5T_STD_U8LE, H5T_NATIVE_UINT8, plane, 2,
                               true) ||
            !o.fasting.Create(o.group.get(), "fasting", H5T_STD_I32LE, H5T_NATIVE_INT32, plane, 2,
                              true)) {
            Fail("write");
        }
    }
    if (layers.edge != o.edge) {
        throw SnapshotError("cannot write '" + path_ + "': a field of another size in one run");
    }
    std::array<std::uint32_t, kGeneratorWords> generator{};
    std::copy(layers.generator.recurrence.begin(), layers.generator.recurrence.end(),
              generator.begin());
    generator.back() = layers.generator.used;
    if (!o.chronon.Append(&layers.chronon) || !o.kind.Append(layers.kind.data()) ||
        !o.fishAge.Append(layers.fishAge.data()) || !o.sharkAge.Append(layers.sharkAge.data()) ||
        !o.fasting.Append(layers.fasting.data()) || !o.generator.Append(generator.data())) {
        Fail("write");
    }
}

void SnapshotWriter::EndRun() {
    Open& o = *open_;
    errno = 0;
    for (Series* series :
         {&o.chronon, &o.kind, &o.fishAge, &o.sharkAge, &o.fasting, &o.generator}) {
        if (!series->dataset.Reset()) {
            Fail("write");
        }
        series->rows = 0;
    }
    if (!o.group.Reset() ||
        (o.file.Valid() && (H5Fflush(o.file.get(), H5F_SCOPE_GLOBAL) < 0 || !o.file.Reset()))) {
        Fail("write");
    }
}

void SnapshotWriter::Close() {
    EndRun();
}

// Reading.

struct SnapshotReader::Open {
    Handle file;
};

SnapshotReader::SnapshotReader(const std::string& path)
    : path_(path), open_(std::make_unique<Open>()) {
    QuietHdf5();
    errno = 0;
    if (::access(path.c_str(), R_OK) != 0) {
        Fail(std::strerror(errno));
    }
    if (H5Fis_hdf5(path.c_str()) <= 0) {
        Fail("not an HDF5 file");
    }
    open_->file = Handle{H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose};
    if (!open_->file.Valid()) {
        Fail(Cause());
    }
    const Handle attribute{H5Aopen(open_->file.get(), "layout", H5P_DEFAULT), H5Aclose};
    std::string layout;
    if (attribute.Valid()) {
        const Handle type{H5Aget_type(attribute.get()), H5Tclose};
        layout.resize(H5Tget_size(type.get()));
        H5Aread(attribute.get(), type.get(), layout.data());
    }
    if (layout != kLayout) {
        Fail("not a snapshot file of this layout");
    }
}

SnapshotReader::~SnapshotReader() = default;

void SnapshotReader::Fail(const std::string& what) const {
    throw SnapshotError("cannot read '" + path_ + "': " + what);
}

std::vector<std::int64_t> SnapshotReader::Runs() const {
    return RunsIn(open_->file.get());
}

std::vector<std::int64_t> SnapshotReader::RunsIn(std::int64_t file) {
    std::vector<std::int64_t> runs;
    H5Literate(
        file, H5_INDEX_NAME, H5_ITER_NATIVE, nullptr,
        [](hid_t, const char* name, const H5L_info_t*, void* data) -> herr_t {
            const std::string text = name;
            if (text.starts_with("run-") && text.size() > 4 &&
                text.find_first_not_of("0123456789", 4) == std::string::npos) {
                static_cast<std::vector<std::int64_t>*>(data)->push_back(
                    std::stoll(text.substr(4)));
            }
            return 0;
        },
        &runs);
    std::sort(runs.begin(), runs.end());
    return runs;
}

namespace {

Handle OpenGroup(hid_t file, std::int64_t number) {
    return {H5Gopen2(file, SnapshotGroupName(number).c_str(), H5P_DEFAULT), H5Gclose};
}

// Reads row `index` of a dataset of rows of `count` values.
bool ReadRow(hid_t group, const char* name, hid_t memoryType, std::size_t index, void* into,
             hsize_t& rows) {
    const Handle dataset{H5Dopen2(group, name, H5P_DEFAULT), H5Dclose};
    if (!dataset.Valid()) {
        return false;
    }
    const Handle fileSpace{H5Dget_space(dataset.get()), H5Sclose};
    const int rank = H5Sget_simple_extent_ndims(fileSpace.get());
    if (rank < 1 || rank > 3) {
        return false;
    }
    std::array<hsize_t, 3> dims{};
    H5Sget_simple_extent_dims(fileSpace.get(), dims.data(), nullptr);
    rows = dims[0];
    if (index >= dims[0]) {
        return false;
    }
    std::array<hsize_t, 3> start{index, 0, 0};
    std::array<hsize_t, 3> count{1, dims[1], dims[2]};
    const Handle memorySpace{H5Screate_simple(rank, count.data(), nullptr), H5Sclose};
    return H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, start.data(), nullptr, count.data(),
                               nullptr) >= 0 &&
           H5Dread(dataset.get(), memoryType, memorySpace.get(), fileSpace.get(), H5P_DEFAULT,
                   into) >= 0;
}

}  // namespace

SnapshotRun SnapshotReader::Run(std::int64_t number) const {
    const Handle group = OpenGroup(open_->file.get(), number);
    if (!group.Valid()) {
        Fail("no run " + std::to_string(number));
    }
    SnapshotRun run;
    for (const RunAttribute& entry : RunAttributes()) {
        const Handle attribute{H5Aopen(group.get(), entry.name.c_str(), H5P_DEFAULT), H5Aclose};
        std::int64_t value = 0;
        if (!attribute.Valid() || H5Aread(attribute.get(), H5T_NATIVE_INT64, &value) < 0) {
            Fail(SnapshotGroupName(number) + " has no attribute '" + entry.name + "'");
        }
        entry.set(run, value);
    }
    return run;
}

std::vector<std::int32_t> SnapshotReader::Chronons(std::int64_t number) const {
    const Handle group = OpenGroup(open_->file.get(), number);
    const Handle dataset{
        group.Valid() ? H5Dopen2(group.get(), "chronon", H5P_DEFAULT) : H5I_INVALID_HID, H5Dclose};
    if (!dataset.Valid()) {
        Fail("no chronons of run " + std::to_string(number));
    }
    const Handle space{H5Dget_space(dataset.get()), H5Sclose};
    hsize_t rows = 0;
    H5Sget_simple_extent_dims(space.get(), &rows, nullptr);
    std::vector<std::int32_t> chronons(rows);
    if (rows > 0 && H5Dread(dataset.get(), H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT,
                            chronons.data()) < 0) {
        Fail(Cause());
    }
    return chronons;
}

FieldLayers SnapshotReader::Layers(std::int64_t number, std::size_t index) const {
    const Handle group = OpenGroup(open_->file.get(), number);
    if (!group.Valid()) {
        Fail("no run " + std::to_string(number));
    }
    FieldLayers layers;
    const Handle kind{H5Dopen2(group.get(), "kind", H5P_DEFAULT), H5Dclose};
    if (!kind.Valid()) {
        Fail(SnapshotGroupName(number) + " has no layers");
    }
    const Handle space{H5Dget_space(kind.get()), H5Sclose};
    std::array<hsize_t, 3> dims{};
    if (H5Sget_simple_extent_ndims(space.get()) != 3 ||
        H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr) < 0 || dims[1] != dims[2] ||
        dims[1] < 1 || dims[1] > MaxFieldSize) {
        Fail(SnapshotGroupName(number) + ": layers of an unknown shape");
    }
    layers.edge = static_cast<int>(dims[1]);
    const std::size_t cells = layers.Cells();
    layers.kind.resize(cells);
    layers.fishAge.resize(cells);
    layers.sharkAge.resize(cells);
    layers.fasting.resize(cells);
    std::array<std::uint32_t, kGeneratorWords> generator{};
    hsize_t rows = 0;
    const hid_t g = group.get();
    if (!ReadRow(g, "chronon", H5T_NATIVE_INT32, index, &layers.chronon, rows) ||
        !ReadRow(g, "kind", H5T_NATIVE_UINT8, index, layers.kind.data(), rows) ||
        !ReadRow(g, "fish_age", H5T_NATIVE_UINT8, index, layers.fishAge.data(), rows) ||
        !ReadRow(g, "shark_age", H5T_NATIVE_UINT8, index, layers.sharkAge.data(), rows) ||
        !ReadRow(g, "fasting", H5T_NATIVE_INT32, index, layers.fasting.data(), rows) ||
        !ReadRow(g, "generator", H5T_NATIVE_UINT32, index, generator.data(), rows)) {
        Fail(SnapshotGroupName(number) + ": no snapshot " + std::to_string(index) + " (" +
             std::to_string(rows) + " held)");
    }
    std::copy(generator.begin(), generator.end() - 1, layers.generator.recurrence.begin());
    layers.generator.used = generator.back();
    return layers;
}

}  // namespace kelvane
