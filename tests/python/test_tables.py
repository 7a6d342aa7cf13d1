"""Tables are Python data: read-only mappings of numpy columns that pandas and dict() take
as they are, with what made them on record, a summary equal to the batch runner's, and a
notebook view."""

import collections.abc
import copy
import csv
import math
import os
import pickle
import subprocess

import numpy as np
import pytest

import kelvane
from conftest import table_rows

pd = pytest.importorskip("pandas")


@pytest.fixture(scope="module")
def sweep():
    return kelvane.sweep(8, 150, runs=2, fish_breed=[3, 5], variant2="both")


@pytest.fixture(scope="module")
def run():
    return kelvane.run(12345, 130, fish_breed=4)


TABLES = ["run", "sweep"]


@pytest.mark.parametrize("kind", TABLES)
def test_a_table_is_a_mapping_of_its_columns(kind, request):
    table = request.getfixturevalue(kind)
    names = table.columns
    assert isinstance(table, collections.abc.Mapping)
    assert list(table) == list(table.keys()) == list(names)
    assert "fish" in table and "nope" not in table
    assert dict(table).keys() == table.to_dict().keys() and list(dict(table)) == list(names)
    for name, column in table.items():
        assert column is table[name] and np.array_equal(column, getattr(table, name))
    assert len(table) == table.shape[0] == len(table["fish"]), "len is the rows, as a DataFrame's"
    assert table.shape == (len(table), len(names))


@pytest.mark.parametrize("kind", TABLES)
def test_pandas_takes_a_table_as_it_is(kind, request):
    table = request.getfixturevalue(kind)
    frame = pd.DataFrame(table)
    assert frame.equals(table.to_pandas())
    assert list(frame.columns) == list(table.columns)
    assert [frame[name].dtype for name in frame] == [table[name].dtype for name in table]


def test_a_list_of_names_gives_a_table_of_those_columns(sweep):
    part = sweep[["sharks", "run"]]
    assert isinstance(part, kelvane.Table) and part.columns == ("sharks", "run")
    assert np.array_equal(part["sharks"], sweep["sharks"])
    assert part.stop_at_extinction == sweep.stop_at_extinction


@pytest.mark.parametrize("change", [
    lambda t: t["fish"].__setitem__(0, -1),
    lambda t: t.fish.fill(0),
    lambda t: np.add(t.sharks, 1, out=t.sharks),
])
def test_columns_are_read_only(run, change):
    before = run.to_pandas()
    with pytest.raises(ValueError, match="read-only"):
        change(run)
    assert run.to_pandas().equals(before)


@pytest.mark.parametrize("change", [
    lambda t: t.__setitem__("fish", np.zeros(3)),
    lambda t: t.__delitem__("fish"),
    lambda t: t.pop("fish"),
    lambda t: t.popitem(),
    lambda t: t.clear(),
    lambda t: t.update(fish=np.zeros(3)),
    lambda t: t.setdefault("more", 1),
    lambda t: t.__ior__({"more": 1}),
    lambda t: t.__init__({"fish": 1}),
], ids=["set", "del", "pop", "popitem", "clear", "update", "setdefault", "|=", "init"])
def test_a_table_refuses_changes(run, change):
    names = run.columns
    with pytest.raises(TypeError, match="read-only|are made by"):
        change(run)
    assert run.columns == names


@pytest.mark.parametrize("kind", TABLES)
def test_no_column_can_be_made_writable(kind, request):
    table = request.getfixturevalue(kind)
    before = table.summary().to_pandas()
    for name, column in [*table.items(), ("a slice", table.fish[5:]),
                         ("a selection", table[table.fish > 0].fish)]:
        with pytest.raises(ValueError, match="WRITEABLE"):
            column.flags.writeable = True
    assert table.summary().to_pandas().equals(before)


def test_copies_to_change_leave_the_table_as_it_was(run):
    before = run.fish.copy()
    mine = run.to_dict(copy=True)
    frame = run.to_pandas()
    mine["fish"][:] = 9999
    frame.loc[:, "fish"] = 9999
    assert np.array_equal(run.fish, before)
    # dict(table) is the same read-only columns in a dict of one's own.
    assert all(column is run[name] for name, column in dict(run).items())


ROW_SELECTIONS = {
    "mask": lambda t: t.fish > t.fish[60],
    "mask as a list": lambda t: [bool(f % 2) for f in t.fish],
    "slice": lambda t: slice(10, 20),
    "step": lambda t: slice(None, None, 7),
    "past the end": lambda t: slice(100, 10**6),
    "row numbers": lambda t: np.array([0, 3, 3, 9]),
    "row numbers as a list": lambda t: [-1, 2],
}


@pytest.mark.parametrize("kind", TABLES)
@pytest.mark.parametrize("select", ROW_SELECTIONS.values(), ids=ROW_SELECTIONS.keys())
def test_rows_are_selected_as_pandas_selects_them(kind, select, request):
    table = request.getfixturevalue(kind)
    key = select(table)
    part = table[key]
    frame = table.to_pandas()
    expected = frame.iloc[key] if not isinstance(key, (np.ndarray, list)) or \
        np.asarray(key).dtype != bool else frame[np.asarray(key)]
    assert type(part) is kelvane.Table and part.columns == table.columns
    assert part.to_pandas().reset_index(drop=True).equals(expected.reset_index(drop=True))
    assert part.chronons == table.chronons


@pytest.mark.parametrize("rows", [0, 3, 10**6])
def test_head_gives_the_first_rows(sweep, rows):
    assert sweep.head(rows) == sweep[:rows]
    assert len(sweep.head(rows)) == min(rows, len(sweep))


def test_head_refuses_a_negative_count(run):
    with pytest.raises(ValueError, match="from 0, not -1"):
        run.head(-1)


def test_a_copy_to_change_is_a_plain_dict(run):
    mine = dict(run)
    mine["fish"] = mine["fish"] * 2
    mine["more"] = 1
    assert "more" not in run and not np.array_equal(mine["fish"], run["fish"])


@pytest.mark.parametrize("key, error, message", [
    ("nope", KeyError, "no column 'nope' (the columns: chronon, fish, sharks)"),
    (["fish", "nope"], KeyError, "no column 'nope'"),
    (0, TypeError, "a table is indexed by a column name, a list of them, a slice, a boolean "
                   "mask or row numbers, not int"),
    (np.zeros(3, dtype=bool), IndexError, "the boolean mask has 3 values and the table 130 rows"),
    (np.zeros((2, 2), dtype=int), TypeError, "one dimension"),
    ([0.5], TypeError, "not list of f values"),
    (["fish", 1], TypeError, "a list of column names holds names only, not int"),
])
def test_a_bad_key_names_the_columns(run, key, error, message):
    with pytest.raises(error) as raised:
        run[key]
    assert message in str(raised.value)


def test_a_run_table_knows_its_seed_and_settings(run):
    assert (run.seed, run.chronons, run.stop_at_extinction) == (12345, 130, True)
    assert run.settings == {"fish_percent": 50, "shark_percent": 3, "fish_breed": 4,
                            "shark_breed": 12, "fasting": 3, "variant2": False}
    assert (run.fish_breed, run.fasting, run.variant2) == (4, 3, False)
    again = kelvane.run(run.seed, run.chronons, **run.settings)
    assert again == run


def test_a_sweep_table_knows_its_seeds_and_settings(sweep):
    assert (sweep.base_seed, sweep.runs, sweep.chronons) == (8, 2, 150)
    assert sweep.settings["fish_breed"] == (3, 5) and sweep.settings["variant2"] == (False, True)
    first_rows = sweep.to_pandas().groupby("run").seed.first()
    assert sweep.seeds.tolist() == first_rows.tolist() and len(sweep.seeds) == 8
    assert np.array_equal(sweep.seed, sweep["seed"]), "the column keeps its name"


@pytest.mark.parametrize("kind", TABLES)
def test_tables_pickle_and_copy_with_their_record(kind, request):
    table = request.getfixturevalue(kind)
    for twin in (pickle.loads(pickle.dumps(table)), copy.copy(table), copy.deepcopy(table)):
        assert type(twin) is type(table) and twin == table
        assert twin.chronons == table.chronons and not twin["fish"].flags.writeable


def read_batch_summary(tmp_path, *arguments):
    """kelvane-batch's --summary rows as dicts of numbers and texts (None where empty)."""
    path = os.environ.get("KELVANE_BATCH")
    if not path:
        pytest.skip("KELVANE_BATCH does not name the batch runner (ctest sets it)")
    summary = tmp_path / "summary.csv"
    subprocess.run([path, "--quiet", "-o", os.devnull, "--summary", summary,
                    *map(str, arguments)], check=True)
    with open(summary, newline="") as file:
        return list(csv.DictReader(file))


def as_csv_text(name, value):
    """A summary value as the batch runner writes it: means with two decimals, minimum and
    maximum whole, nothing for NaN, switches as 0 and 1."""
    if isinstance(value, (bool, np.bool_)):
        return str(int(value))
    if isinstance(value, (float, np.floating)):
        if math.isnan(value):
            return ""
        return f"{value:.2f}" if name.endswith("_mean") else str(int(value))
    return str(value)


SUMMARIES = [
    # Runs that end every way: early extinction of fish or of sharks, full runs, and runs
    # too short for settled statistics.
    pytest.param(lambda: kelvane.sweep(5, 150, runs=2, fish_percent=2, shark_percent=(30, 60)),
                 ["--seed", 5, "--chronons", 150, "--runs", 2, "--fish-percent", 2,
                  "--shark-percent", "30,60"], id="extinctions"),
    pytest.param(lambda: kelvane.sweep(8, 250, runs=2, fish_breed=[3, 5], variant2="both",
                                       stop_at_extinction=False),
                 ["--seed", 8, "--chronons", 250, "--runs", 2, "--fish-breed", "3,5",
                  "--variant2", "both", "--no-stop"], id="settled"),
    pytest.param(lambda: kelvane.run(77, 400, fish_percent=80), ["--seed", 77, "--chronons",
                                                                  400, "--fish-percent", 80],
                 id="one-run"),
    pytest.param(lambda: kelvane.sweep(1, 0, runs=3), ["--seed", 1, "--chronons", 0, "--runs",
                                                        3], id="no-cycles"),
]


@pytest.mark.parametrize("make, arguments", SUMMARIES)
def test_summary_equals_the_batch_runners(tmp_path, make, arguments):
    expected = read_batch_summary(tmp_path, *arguments)
    summary = make().summary()
    assert isinstance(summary, kelvane.SummaryTable)
    assert list(summary.columns) == list(expected[0].keys())
    rows = [{name: as_csv_text(name, summary[name][i]) for name in summary.columns}
            for i in range(len(summary))]
    assert rows == expected


def test_the_notebook_view_shows_the_head_shape_and_seed(sweep, run):
    html = sweep._repr_html_()
    assert html.count("<tr>") == 1 + 5 + 1, "header, five rows, and a line for the rest"
    assert f"{len(sweep)} rows &times; 11 columns" in html and "base seed 8" in html
    assert f"{len(sweep) - 5} more rows" in html
    first = " ".join(f"<td>{sweep[name][0]}</td>" for name in ("run", "seed"))
    assert first.replace(" ", "") in html
    assert "seed 12345" in run._repr_html_()
    short = kelvane.run(1, 2)._repr_html_()
    assert "more rows" not in short and short.count("<tr>") == 3


def test_tables_keep_the_batch_runners_rows(batch, sweep):
    _, rows = batch("--long", "--seed", 8, "--chronons", 150, "--runs", 2, "--fish-breed",
                    "3,5", "--variant2", "both")
    assert table_rows(sweep) == rows


# ---- Progress ---------------------------------------------------------------------------

def test_progress_calls_a_function_with_the_runs_finished():
    seen = []
    table = kelvane.sweep(3, 200, runs=6, threads=2, progress=lambda done, runs: seen.append(
        (done, runs)))
    assert seen[0] == (0, 6) and seen[-1] == (6, 6)
    assert [done for done, _ in seen] == sorted({done for done, _ in seen}), "rising, no repeats"
    assert table == kelvane.sweep(3, 200, runs=6, threads=2)


def test_progress_true_shows_a_bar(capsys):
    pytest.importorskip("tqdm")
    kelvane.sweep(3, 50, runs=4, progress=True)
    err = capsys.readouterr().err
    assert "sweep" in err and "4/4" in err and "run" in err


def test_an_error_in_the_progress_function_stops_the_sweep():
    def failing(done, runs):
        if done > 0:
            raise RuntimeError("enough")

    with pytest.raises(RuntimeError, match="enough"):
        kelvane.sweep(3, 20000, runs=40, threads=2, stop_at_extinction=False, progress=failing)
    assert len(kelvane.sweep(3, 10, runs=2)) == 20, "nothing left running"


@pytest.mark.parametrize("value", [1, "yes", [True]])
def test_progress_takes_a_switch_or_a_function(value):
    with pytest.raises(TypeError, match="progress must be True, False, None or a function"):
        kelvane.sweep(3, 10, progress=value)


def test_the_stub_names_and_types_every_column_and_setting_as_the_module_does():
    """kelvane.pyi is written by hand: it is held here to the tables and settings the module
    makes from the run schema, so that a parameter or column added there is one the stub
    names too."""
    import ast
    import pathlib

    stub = ast.parse((pathlib.Path(__file__).resolve().parents[2] / "python" /
                      "kelvane.pyi").read_text())
    classes = {node.name: node for node in stub.body if isinstance(node, ast.ClassDef)}
    functions = {node.name: node for node in stub.body if isinstance(node, ast.FunctionDef)}

    def members(cls):
        return {node.name: node for node in classes[cls].body
                if isinstance(node, ast.FunctionDef)}

    def column_types(cls):
        """The properties typed as numpy arrays, in order, with their element type."""
        typed = {}
        for name, node in members(cls).items():
            annotation = ast.unparse(node.returns)
            if annotation.startswith("npt.NDArray[np.") and name != "seeds":
                typed[name] = annotation[len("npt.NDArray[np."):-1].rstrip("_")
        return typed

    sweep = kelvane.sweep(seed=1, chronons=2, fish_breed=[3, 4])
    assert column_types("SweepTable") == {name: sweep[name].dtype.name for name in sweep}
    run = kelvane.run(seed=1, chronons=2)
    assert column_types("RunTable") == {name: run[name].dtype.name for name in run}

    settings = kelvane.Ocean(1).settings
    for keywords in (members("Ocean")["__init__"].args, members("Ocean")["set"].args,
                     members("Ocean")["from_layers"].args, functions["run"].args,
                     functions["sweep"].args):
        named = [arg.arg for arg in keywords.kwonlyargs if arg.arg in sweep.settings]
        assert named == list(sweep.settings) == list(settings)
    defaults = dict(zip([arg.arg for arg in members("Ocean")["__init__"].args.kwonlyargs],
                        [ast.literal_eval(d) for d in members("Ocean")["__init__"].args.kw_defaults]))
    assert {name: defaults[name] for name in settings} == settings
    for cls in ("Ocean", "RunTable"):
        assert set(settings) <= set(members(cls))
