/*
 * Builds the Python table types at bind time as subclasses of dict, made with `type()`: a base
 * Table and its RunTable, SweepTable and SummaryTable children. BindTables must run before
 * MakeTable, because until then the stored types are empty objects. MakeTable creates an instance
 * through `__new__`, so the refusing `__init__` never runs. It then writes each column, wrapped in
 * a read-only buffer, straight into the dict storage, and puts the record in the `_record` slot.
 * Indexing, attributes, equality, pickling and display all read that same storage through the C
 * dict API, past the overridden Python methods. The record-backed properties read the `_record`
 * slot.
 */
#include "TableBinding.h"

#include <string>

#include "RuleKeywords.h"
#include "RunSchema.h"
#include "TableSummary.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace kelvane {

namespace {

// The types, made once when the module is bound and kept as long as the process runs (the
// module is never unloaded, and Python may not be running when static objects end).
struct TableTypes {
    // The base type; TypeOf also returns it for TableKind::Columns.
    py::object table;
    py::object run;
    py::object sweep;
    py::object summary;
};
// The fields stay empty py::objects until BindTables assigns them.
TableTypes& Types() {
    static auto* types = new TableTypes();
    return *types;
}

// Columns has no type of its own, so it falls through to the plain Table type.
const py::object& TypeOf(TableKind kind) {
    switch (kind) {
        case TableKind::Run:
            return Types().run;
        case TableKind::Sweep:
            return Types().sweep;
        case TableKind::Summary:
            return Types().summary;
        case TableKind::Columns:
            break;
    }
    return Types().table;
}

// The column stored under a name, past the type's own __getitem__; empty when none is.
py::object Stored(py::handle table, py::handle name) {
    // The C call reads the dict storage directly, so no overridden `__getitem__` or `__getattr__`
    // runs and nothing recurses. It returns a borrowed reference, or null with no error set when
    // the key is absent.
    PyObject* value = PyDict_GetItemWithError(table.ptr(), name.ptr());
    if (value == nullptr) {
        if (PyErr_Occurred() != nullptr) {
            throw py::error_already_set();
        }
        // An empty py::object tests false; callers check it with `!column`.
        return {};
    }
    return py::reinterpret_borrow<py::object>(value);
}

// A new plain dict of the same items (py::dict of a dict is the same object).
py::dict PlainCopy(const py::handle& mapping) {
    // PyDict_Copy returns a new reference, hence the steal. The copy is shallow: it holds the same
    // read-only arrays.
    return py::reinterpret_steal<py::dict>(PyDict_Copy(mapping.ptr()));
}

py::dict RecordOf(py::handle table) {
    // The slot is set by FillTable. Before that, reading it ends in the table's `__getattr__`,
    // which raises AttributeError.
    return table.attr("_record");
}

std::string TypeName(py::handle table) {
    return py::str(py::type::handle_of(table).attr("__name__"));
}

// The number of columns: the dict's own size (len() is the number of rows).
py::ssize_t ColumnCount(const py::dict& table) {
    return PyDict_Size(table.ptr());
}

// Takes the first column's length, since all columns are of equal length. A table with no columns,
// such as `t[[]]`, has 0 rows.
py::ssize_t RowCount(const py::dict& table) {
    for (const auto& column : table) {
        return py::len(column.second);
    }
    return 0;
}

std::string NameList(const py::dict& table) {
    std::string names;
    for (const auto& column : table) {
        // For example, columns chronon, fish and sharks give "chronon, fish, sharks".
        names += (names.empty() ? "" : ", ") + std::string(py::str(column.first));
    }
    return names;
}

// Every mutating method shares this refusal, as does a second `__setstate__`.
[[noreturn]] void RefuseChange() {
    throw py::type_error(
        "a kelvane table is read-only: dict(table) or table.to_pandas() gives a copy to change");
}

py::object ColumnNamed(const py::dict& table, const py::handle& name) {
    // The KeyError names every column, e.g. `no column 'fsh' (the columns: chronon, fish,
    // sharks)`.
    py::object column = Stored(table, name);
    if (!column) {
        throw py::key_error("no column " + std::string(py::repr(name)) +
                            " (the columns: " + NameList(table) + ")");
    }
    return column;
}

std::string KindName(const py::handle& value) {
    return py::str(py::type::handle_of(value).attr("__name__"));
}

// The rows a slice, a boolean mask or an array of row numbers selects, as a table of the
// same columns (a plain Table: its rows are no longer whole runs, so it has no summary()).
py::object Rows(const py::dict& table, const py::handle& key) {
    // A slice passes to numpy unchanged. Anything else becomes an array, and its dtype kind
    // decides: "b" is a mask, "i" or "u" are row numbers, anything else is refused.
    const py::object numpy = py::module_::import("numpy");
    py::object selection = py::reinterpret_borrow<py::object>(key);
    if (!PySlice_Check(key.ptr())) {
        selection = numpy.attr("asarray")(key);
        const std::string kind = py::str(selection.attr("dtype").attr("kind"));
        const auto dimensions = selection.attr("ndim").cast<int>();
        const bool mask = kind == "b";
        // A 2-D array is reported as "not ndarray", and a 1-D float array as "not ndarray of f
        // values". Row numbers are not range-checked here: numpy's own indexing raises IndexError,
        // and negative numbers count from the end.
        if (dimensions != 1 || (!mask && kind != "i" && kind != "u")) {
            throw py::type_error(
                "rows are selected by a slice, a boolean mask or an array of row numbers (one "
                "dimension), not " +
                KindName(key) + (dimensions == 1 ? " of " + kind + " values" : ""));
        }
        // A mask must have one value per row; for example, a mask of 4 values on a table of 5 rows
        // raises IndexError.
        if (mask && py::len(selection) != static_cast<std::size_t>(RowCount(table))) {
            throw py::index_error("the boolean mask has " + std::to_string(py::len(selection)) +
                                  " values and the table " + std::to_string(RowCount(table)) +
                                  " rows");
        }
    }
    std::vector<NamedColumn> columns;
    for (const auto& [name, column] : table) {
        // A slice gives a view whose base is still the read-only memoryview, so Frozen keeps it as
        // it is. A mask or row-number array gives a new array, which Frozen wraps afresh.
        columns.emplace_back(py::str(name), column[selection]);
    }
    // The new plain Table shares the parent's record dict itself, so chronons and
    // stop_at_extinction still read.
    return MakeTable(TableKind::Columns, columns, RecordOf(table));
}

// A list or tuple with a string in it is one of column names (an empty one too).
bool HoldsAName(const py::handle& key) {
    // One string anywhere is enough; a mixed list is then refused in Item. The empty case counts
    // as names because `numpy.asarray([])` is float, which Rows would refuse.
    for (const py::handle item : key) {
        if (py::isinstance<py::str>(item)) {
            return true;
        }
    }
    return py::len(key) == 0;
}

// t["fish"] is a column; t[["fish", "sharks"]] a table of those columns, in that order;
// t[mask], t[10:20] and t[row numbers] a table of those rows.
py::object Item(const py::dict& table, const py::handle& key) {
    // The order of the checks matters. A string is one column. A list or tuple holding a name
    // selects columns. Any other list, tuple, ndarray or slice selects rows. A bare integer falls
    // through to the TypeError.
    if (py::isinstance<py::str>(key)) {
        return ColumnNamed(table, key);
    }
    if ((py::isinstance<py::list>(key) || py::isinstance<py::tuple>(key)) && HoldsAName(key)) {
        std::vector<NamedColumn> columns;
        for (const py::handle name : key) {
            if (!py::isinstance<py::str>(name)) {
                throw py::type_error("a list of column names holds names only, not " +
                                     KindName(name));
            }
            // Names are taken in the key's order and may repeat. A repeated name keeps its first
            // position, because MakeTable builds a dict.
            columns.emplace_back(py::str(name), ColumnNamed(table, name));
        }
        return MakeTable(TableKind::Columns, columns, RecordOf(table));
    }
    if (PySlice_Check(key.ptr()) || py::isinstance<py::array>(key) ||
        py::isinstance<py::list>(key) || py::isinstance<py::tuple>(key)) {
        return Rows(table, key);
    }
    throw py::type_error(
        "a table is indexed by a column name, a list of them, a slice, a "
        "boolean mask or row numbers, not " +
        KindName(key) + " (one row: table[i:i + 1], or table.to_pandas().iloc[i])");
}

bool SameTables(const py::dict& a, const py::object& b) {
    // Any dict compares, so a table equals `dict(table)`. Columns are matched by name, not order;
    // the record is not compared.
    if (!py::isinstance<py::dict>(b) || ColumnCount(a) != PyDict_Size(b.ptr())) {
        return false;
    }
    const py::object arrayEqual = py::module_::import("numpy").attr("array_equal");
    // A dict converts to the same object, not a copy.
    const py::dict other = b;
    for (const auto& [name, column] : a) {
        const py::object theirs = Stored(other, name);
        // `numpy.array_equal` also returns false for columns of different lengths.
        if (!theirs || !arrayEqual(column, theirs).cast<bool>()) {
            return false;
        }
    }
    return true;
}

std::string Cell(const py::handle& column, py::ssize_t row) {
    // Indexes with a Python int, so numpy returns a scalar, which is printed with `str`.
    return py::str(column[py::int_(row)]);
}

// The first rows as an HTML table, with a line that says what the table is.
std::string Html(const py::dict& table) {
    constexpr py::ssize_t kHeadRows = 5;
    // For 12 rows, rows 0 to 4 are printed, followed by a line "… 7 more rows" spanning every
    // column.
    const py::ssize_t rows = RowCount(table);
    const py::dict record = RecordOf(table);
    std::string about = "<b>kelvane." + TypeName(table) + "</b>: " + std::to_string(rows) +
                        " rows &times; " + std::to_string(ColumnCount(table)) + " columns";
    // Each part of the heading appears only if its key is in the record. Seed applies to a run,
    // base seed and the plan's run count to a sweep. Where chronons is present, stop_at_extinction
    // is read as well.
    if (record.contains("seed")) {
        about += ", seed " + std::string(py::str(record["seed"]));
    }
    if (record.contains("base_seed")) {
        about += ", base seed " + std::string(py::str(record["base_seed"])) + ", " +
                 std::to_string(py::len(record["plan"]["run"])) + " runs";
    }
    if (record.contains("chronons")) {
        about += " of up to " + std::string(py::str(record["chronons"])) + " chronons" +
                 (record["stop_at_extinction"].cast<bool>() ? ", stopping at extinction" : "");
    }
    std::string html = "<div><p>" + about + "</p><table><thead><tr>";
    for (const auto& column : table) {
        html += "<th>" + std::string(py::str(column.first)) + "</th>";
    }
    html += "</tr></thead><tbody>";
    for (py::ssize_t row = 0; row < std::min(rows, kHeadRows); ++row) {
        html += "<tr>";
        for (const auto& column : table) {
            html += "<td>" + Cell(column.second, row) + "</td>";
        }
        html += "</tr>";
    }
    if (rows > kHeadRows) {
        html += "<tr><td colspan=\"" + std::to_string(ColumnCount(table)) + "\">&hellip; " +
                std::to_string(rows - kHeadRows) + " more rows</td></tr>";
    }
    return html + "</tbody></table></div>";
}

// A column that cannot be made writable: a view of it through a read-only buffer, so that
// numpy refuses `flags.writeable = True` (setting the flag on the array itself would be
// undone by anyone). A column already seen through such a buffer (another table's, or a
// slice of one) is kept as it is. No data is copied.
py::object Frozen(const py::handle& column) {
    const py::object base = column.attr("base");
    // A column whose base is already a read-only memoryview cannot be made writable, so wrapping
    // it again is skipped.
    if (PyMemoryView_Check(base.ptr()) != 0 && base.attr("readonly").cast<bool>()) {
        return py::reinterpret_borrow<py::object>(column);
    }
    // Goes through the buffer protocol. A column without a buffer makes PyMemoryView_FromObject
    // return null with the Python error set, which is rethrown.
    const py::object view =
        py::reinterpret_steal<py::object>(PyMemoryView_FromObject(column.ptr()));
    if (!view) {
        throw py::error_already_set();
    }
    // `toreadonly()` is a read-only memoryview over the same memory, and `numpy.asarray` wraps it
    // without copying.
    return py::module_::import("numpy").attr("asarray")(view.attr("toreadonly")());
}

// Stores the columns, frozen, past the refused __setitem__, and the record.
void FillTable(const py::handle& table, const py::dict& columns, const py::dict& record) {
    for (const auto& [name, column] : columns) {
        const py::object frozen = Frozen(column);
        // PyDict_SetItem writes the dict storage, bypassing the subclass's refused `__setitem__`.
        // Names are stored as given.
        if (PyDict_SetItem(table.ptr(), name.ptr(), frozen.ptr()) != 0) {
            throw py::error_already_set();
        }
    }
    // The record is set after the columns. `__setstate__` treats a set `_record` as a table
    // already filled.
    py::setattr(table, "_record", record);
}

// ---- Building the types -----------------------------------------------------------------

py::object NewType(const char* name, const py::object& base, const char* doc,
                   const py::tuple& slots) {
    // Calling `type(name, bases, namespace)` works like a class statement. The `_record` slot on
    // Table, and empty slots on its children, leave instances without a `__dict__`, so assigning
    // other attributes raises AttributeError.
    const auto type = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type));
    return type(name, py::make_tuple(base),
                py::dict("__module__"_a = "kelvane", "__doc__"_a = doc, "__slots__"_a = slots));
}

template <typename Function, typename... Extra>
void Method(const py::object& type, const char* name, Function&& function, const char* doc,
            const Extra&... extra) {
    // pybind11 takes a function named __init__ or __setstate__ for a constructor of its own
    // classes, so those are made under another name.
    const std::string made = name == std::string("__init__") || name == std::string("__setstate__")
                                 ? std::string("table") + name
                                 : name;
    // `is_method` binds the first argument as self, which pybind11 converts to py::dict for the
    // lambdas below.
    py::setattr(type, name,
                py::cpp_function(std::forward<Function>(function), py::name(made.c_str()),
                                 py::is_method(type), doc, extra...));
}

template <typename Getter>
void Property(const py::object& type, const char* name, Getter&& getter, const char* doc) {
    const py::object property = py::module_::import("builtins").attr("property");
    // The property has a getter only, with no setter or deleter, so assigning to it raises
    // AttributeError.
    py::setattr(
        type, name,
        property(py::cpp_function(std::forward<Getter>(getter)), py::none(), py::none(), doc));
}

// A record entry as an attribute.
void RecordProperty(const py::object& type, const char* name, const char* doc) {
    // A record without the key raises KeyError from the lookup, not AttributeError, so
    // `__getattr__` is not tried.
    Property(
        type, name, [name](const py::dict& table) -> py::object { return RecordOf(table)[name]; },
        doc);
}

constexpr const char* kTableDoc =
    R"doc(Named numpy columns of equal length, in kelvane-batch's column order: a read-only
mapping (a dict that refuses changes) of column names to read-only numpy arrays.

len(table) is the number of rows, as for a DataFrame, and table.shape (rows, columns);
table["fish"] or table.fish is a column, table[["fish", "sharks"]] a table of those columns;
"fish" in table, list(table), table.keys(), table.items() work as for a dict.
pandas.DataFrame(table) or table.to_pandas() makes a DataFrame (the columns are copied), and
dict(table) a dict that may be changed. Writing into a column raises numpy's ValueError.
)doc";

}  // namespace

py::object MakeTable(TableKind kind, const std::vector<NamedColumn>& columns,
                     const py::dict& record) {
    // Calling `__new__` directly yields an empty dict of the type without running the refusing
    // `__init__`.
    const py::object& type = TypeOf(kind);
    py::object table = type.attr("__new__")(type);
    py::dict named;
    for (const auto& [name, column] : columns) {
        // If a name repeats, the later column replaces the earlier value while keeping the earlier
        // position.
        named[py::str(name)] = column;
    }
    FillTable(table, named, record);
    return table;
}

void BindTables(py::module_& m) {
    const auto dict = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyDict_Type));
    TableTypes& types = Types();
    // Only Table declares the slot; the three children inherit it.
    types.table = NewType("Table", dict, kTableDoc, py::make_tuple("_record"));
    const py::object& table = types.table;
    Method(
        table, "__init__",
        [](const py::args&, const py::kwargs&) {
            throw py::type_error(
                "kelvane tables are made by kelvane.run(), kelvane.sweep() and summary(); "
                "dict(...) makes a mapping of your own");
        },
        "Tables are made by kelvane.run, kelvane.sweep and summary().");
    Method(
        table, "__getitem__",
        [](const py::dict& self, const py::handle& key) { return Item(self, key); },
        "table[name] is a column; table[[name, ...]] a table of those columns.");
    Method(
        table, "__getattr__",
        [](const py::dict& self, const py::str& name) {
            // Python calls this only after ordinary lookup fails. Stored reads the storage
            // directly, so `__getitem__` is not involved.
            py::object column = Stored(self, name);
            if (!column) {
                throw py::attribute_error("'" + TypeName(self) + "' has no attribute or column '" +
                                          std::string(name) + "'");
            }
            return column;
        },
        "A column by name: table.fish is table[\"fish\"].");
    // `__ior__` is `|=`. Each of these would change the dict storage in place.
    for (const char* change : {"__setitem__", "__delitem__", "__ior__", "clear", "pop", "popitem",
                               "setdefault", "update"}) {
        Method(
            table, change, [](const py::args&, const py::kwargs&) { RefuseChange(); },
            "Refused: a table is read-only.");
    }
    // Needed because dict's own equality compares values with `==`, which on numpy arrays gives an
    // array rather than a bool.
    Method(
        table, "__eq__",
        [](const py::dict& self, const py::object& other) { return SameTables(self, other); },
        "Tables are equal when they have the same names and equal columns.");
    Method(
        table, "__ne__",
        [](const py::dict& self, const py::object& other) { return !SameTables(self, other); },
        "Not __eq__.");
    // Pickled as a new object of the type, then its columns and record set from the state:
    // the default for a dict would set each column through the refused __setitem__.
    Method(
        table, "__reduce__",
        [](const py::dict& self) {
            // Unpickling calls `cls.__new__(cls)` and then `__setstate__` with the tuple of a
            // plain copy of the columns and the record. The arrays arrive writable and are frozen
            // again by FillTable.
            return py::make_tuple(py::module_::import("copyreg").attr("__newobj__"),
                                  py::make_tuple(py::type::handle_of(self)),
                                  py::make_tuple(PlainCopy(self), RecordOf(self)));
        },
        "Pickles the columns and the record.");
    Method(
        table, "__setstate__",
        [](const py::object& self, const py::tuple& state) {
            // On a fresh object, the empty slot makes `hasattr` false. Once filled, the call is
            // refused, as is any state that is not a pair.
            if (py::hasattr(self, "_record") || state.size() != 2) {
                RefuseChange();
            }
            FillTable(self, state[0], state[1]);
        },
        "Sets an unpickled table's columns and record, once.");
    Method(
        table, "__repr__",
        [](const py::dict& self) {
            // For example, `<kelvane.RunTable of 3 rows: chronon, fish, sharks>`.
            return "<kelvane." + TypeName(self) + " of " + std::to_string(RowCount(self)) +
                   " rows: " + NameList(self) + ">";
        },
        "The kind, rows and names.");
    Method(
        table, "_repr_html_", [](const py::dict& self) { return Html(self); },
        "The first rows as HTML, with the table's shape and seed, which notebooks show.");
    Method(
        table, "to_dict",
        [](const py::dict& self, bool copy) {
            // Without copy, the same read-only arrays go into a plain dict.
            if (!copy) {
                return PlainCopy(self);
            }
            py::dict columns;
            for (const auto& [name, column] : self) {
                // numpy's `copy()` gives arrays that own their data and can be written.
                columns[name] = column.attr("copy")();
            }
            return columns;
        },
        "The columns as a new dict, in order: the table's read-only arrays themselves (as "
        "dict(table) gives them), or with copy=True writable copies of them.",
        py::arg("copy") = false);
    Method(
        table, "head",
        [](const py::dict& self, py::ssize_t rows) {
            // The slice clamps: `head(10)` on 3 rows gives 3 rows, and `head(0)` keeps the columns
            // with 0 rows.
            if (rows < 0) {
                throw py::value_error("head(rows) takes a number of rows from 0, not " +
                                      std::to_string(rows));
            }
            return Rows(self, py::slice(py::int_(0), py::int_(rows), py::none()));
        },
        "The first `rows` rows (all, if the table has fewer) as a Table.", py::arg("rows") = 5);
    Method(
        table, "to_pandas",
        [](const py::dict& self) {
            py::module_ pandas;
            try {
                pandas = py::module_::import("pandas");
            } catch (py::error_already_set& missing) {
                // ModuleNotFoundError is an ImportError and gets the hint. Any other failure while
                // importing pandas propagates unchanged.
                if (!missing.matches(PyExc_ImportError)) {
                    throw;
                }
                throw py::import_error("to_pandas needs pandas (Debian: python3-pandas)");
            }
            return pandas.attr("DataFrame")(self);
        },
        "The table as a pandas DataFrame (needs pandas; the columns are copied), as "
        "pandas.DataFrame(table).");
    Property(
        table, "columns",
        [](const py::dict& self) {
            py::list names;
            for (const auto& column : self) {
                names.append(column.first);
            }
            return py::tuple(names);
        },
        "The column names, in order.");
    Property(
        table, "shape",
        [](const py::dict& self) { return py::make_tuple(RowCount(self), ColumnCount(self)); },
        "(rows, columns), as a DataFrame's shape.");
    // This overrides dict's `len`, which would count columns. It also makes `bool(table)` false
    // for a table with columns but no rows.
    Method(
        table, "__len__", [](const py::dict& self) { return RowCount(self); },
        "The number of rows, as for a DataFrame.");
    // These hold for every kind, because a summary and a column selection share the record of the
    // table they came from.
    RecordProperty(table, "chronons", "The chronons each run was asked for.");
    RecordProperty(table, "stop_at_extinction",
                   "Whether the runs stopped at the extinction rule (kelvane-batch without "
                   "--no-stop).");

    // The children declare empty slots, so they add no storage beyond `_record`.
    types.run = NewType("RunTable", table, "One run's counts per cycle: chronon, fish, sharks.",
                        py::tuple());
    types.sweep =
        NewType("SweepTable", table,
                "A sweep's long table: run, seed, fish_percent, shark_percent, fish_breed, "
                "shark_breed, fasting, variant2, chronon, fish, sharks; one row per run and cycle.",
                py::tuple());
    types.summary =
        NewType("SummaryTable", table, "One row per run, as kelvane-batch --summary writes them.",
                py::tuple());
    const py::object& run = types.run;
    const py::object& sweep = types.sweep;
    // The columns every table of a kind has are properties too: found at once, where
    // __getattr__ is asked only after the whole lookup has failed.
    auto columnProperty = [](const py::object& type, const char* name) {
        Property(
            type, name, [name](const py::dict& self) { return ColumnNamed(self, py::str(name)); },
            "A column of the table.");
    };
    // The long table's columns in the order kelvane-batch writes them (RunSchema): a run's,
    // then a cycle's. A run's table has the cycle's only.
    for (const RunColumn& column : RunSchema::RunColumns()) {
        columnProperty(sweep, column.name.c_str());
    }
    for (const RunColumn& column : RunSchema::CycleColumns()) {
        columnProperty(sweep, column.name.c_str());
        columnProperty(run, column.name.c_str());
    }
    RecordProperty(run, "seed", "The run's seed: kelvane.run with it and the settings repeats it.");
    // A copy, so changing the returned dict leaves the record unchanged.
    Property(
        run, "settings", [](const py::dict& self) { return PlainCopy(RecordOf(self)["settings"]); },
        "The run's settings as a dict, keyed like kelvane.run's arguments.");
    // Each keyword becomes a property reading `settings[name]`; a missing setting raises KeyError.
    for (const std::string& name : RuleKeywords()) {
        Property(
            run, name.c_str(),
            [name](const py::dict& self) -> py::object {
                return RecordOf(self)["settings"][py::str(name)];
            },
            "The run's setting of that name.");
    }
    RecordProperty(sweep, "base_seed",
                   "The sweep's seed, from which each run's seed is derived (seeds).");
    RecordProperty(sweep, "runs", "The runs of each combination of settings (replicates).");
    Property(
        sweep, "settings",
        [](const py::dict& self) { return PlainCopy(RecordOf(self)["settings"]); },
        "The values swept, as a dict of tuples keyed like kelvane.sweep's arguments.");
    // The plan's seed column itself, indexed from 0; for example, run 3's seed is at `[2]`.
    Property(
        sweep, "seeds", [](const py::dict& self) { return RecordOf(self)["plan"]["seed"]; },
        "Each run's seed, in run order (run i's at [i - 1]).");
    // Only run and sweep tables get summary(), since only their record carries the plan it reads.
    for (const py::object* kind : {&run, &sweep}) {
        Method(
            *kind, "summary",
            [](const py::dict& self) {
                const py::dict record = RecordOf(self);
                // The SummaryTable shares the run or sweep's record, so its chronons and
                // stop_at_extinction still read.
                return MakeTable(TableKind::Summary, SummaryColumns(self, record["plan"]), record);
            },
            "One row per run with how it ended and its settled populations, as "
            "kelvane-batch --summary writes them: the run's columns, then cycles, end, "
            "end_chronon, fish_min, fish_max, fish_mean, sharks_min, sharks_max, sharks_mean. "
            "end is the first event the counts showed (\"fish extinct\", \"field full of "
            "fish\", \"sharks extinct\") or \"ran out\"; minimum, maximum and mean leave out "
            "the first 100 cycles (NaN for shorter runs). The means are exact floats; "
            "kelvane-batch writes them with two decimals (round(mean, 2) equals its column).");
    }
    // The tables a run or sweep made beside its rows, kept in its record under their name.
    struct Attached {
        const char* name;
        const char* missing;  // the error without it
        const char* doc;
    };
    for (const Attached& attached : {
             Attached{"measures",
                      "this table was made without measures: give measure= (and "
                      "measure_every=) to kelvane.run or kelvane.sweep",
                      "The spatial measures of the runs (made with measure= or measure_every=): "
                      "one row per run and measured chronon (chronon 1, every measure_every-th "
                      "after it and each run's last) with the columns of kelvane-batch "
                      "--measures; NaN for an empty cell."},
             Attached{"records",
                      "this table was made without a record function: give record= (and "
                      "record_every=) to kelvane.run or kelvane.sweep",
                      "What the record function returned (made with record=): one row per run "
                      "and recorded chronon (chronon 1, every record_every-th after it and each "
                      "run's last) with the run's columns, the chronon and the names the "
                      "function returned."},
         }) {
        for (const py::object* kind : {&run, &sweep}) {
            Method(
                *kind, attached.name,
                [attached](const py::dict& self) -> py::object {
                    const py::dict record = RecordOf(self);
                    if (!record.contains(attached.name)) {
                        throw py::value_error(attached.missing);
                    }
                    return record[attached.name];
                },
                attached.doc);
        }
    }
    // Module attributes let users write `isinstance(x, kelvane.Table)`. Each child is also a
    // Table.
    m.attr("Table") = table;
    m.attr("RunTable") = run;
    m.attr("SweepTable") = sweep;
    m.attr("SummaryTable") = types.summary;
}

}  // namespace kelvane
