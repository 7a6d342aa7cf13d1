"""kelvane.sample: the design of a Latin hypercube or Sobol sample, row for row the design the
batch runner's --sample shows and writes with the same seed and values; kelvane.sweep(design=)
runs a design as the batch runner's --design FILE runs the same rows."""

import concurrent.futures
import csv
import io
import math
import os
import subprocess

import numpy as np
import pytest

import kelvane
from conftest import table_rows
from test_tables import as_csv_text

CASES = [
    # method, n, seed, the settings' values as sample() takes them, and as options
    ("lhs", 6, 9, {"fish_breed": range(2, 13), "fasting": range(1, 7)},
     ["--fish-breed", "2:12", "--fasting", "1:6"]),
    # More points than combinations: the ones that fall together give one row.
    ("lhs", 40, 3, {"shark_breed": [4, 12, 20], "variant2": (False, True)},
     ["--shark-breed", "4,12,20", "--variant2", "both"]),
    ("sobol", 16, 0, {"fish_breed": np.arange(2, 31), "shark_breed": range(2, 31, 4),
                      "fasting": 5, "fish_percent": [30, 60]},
     ["--fish-breed", "2:30", "--shark-breed", "2:30:4", "--fasting", "5",
      "--fish-percent", "30,60"]),
]


def batch_design(method, n, seed, options):
    """The design kelvane-batch --dry-run shows, as rows of ints in the module's column order."""
    path = os.environ.get("KELVANE_BATCH")
    if not path:
        pytest.skip("KELVANE_BATCH does not name the batch runner (ctest sets it)")
    done = subprocess.run([path, "--seed", str(seed), "--sample", f"{method}:{n}", *options,
                           "--dry-run"], check=True, capture_output=True, text=True)
    text = done.stdout.split("design:\n", 1)[1]
    rows = list(csv.reader(io.StringIO(text)))
    header = rows[0]
    width = len(header)
    body = []
    for row in rows[1:]:
        if len(row) != width:  # the plan's next lines
            break
        body.append(dict(zip(header, (int(value) for value in row))))
    return body


@pytest.mark.parametrize("method,n,seed,values,options", CASES,
                         ids=[f"{c[0]}:{c[1]}" for c in CASES])
def test_a_sample_is_the_batch_runners_design(method, n, seed, values, options):
    design = kelvane.sample(method, n, seed=seed, **values)
    assert list(design) == ["fish_percent", "shark_percent", "fish_breed", "shark_breed",
                            "fasting", "variant2"]
    assert design["variant2"].dtype == np.bool_
    expected = batch_design(method, n, seed, options)
    rows = [dict(zip(design, (int(v) for v in row))) for row in zip(*design.values())]
    assert rows == [{name: row[name] for name in design} for row in expected]


@pytest.mark.parametrize("arguments,error,words", [
    (("grid", 8), ValueError, "method takes 'lhs' or 'sobol'"),
    (("lhs", 1), ValueError, "n"),
    (("lhs", 8), ValueError, "needs a sequence of values of at least one setting"),
])
def test_bad_arguments_are_refused_naming_them(arguments, error, words):
    with pytest.raises(error, match=words):
        kelvane.sample(*arguments, seed=1, fasting=5)


def test_a_value_outside_its_setting_is_refused():
    with pytest.raises(ValueError, match="fish_breed"):
        kelvane.sample("sobol", 8, fish_breed=[1, 2, 3])


def batch_path():
    path = os.environ.get("KELVANE_BATCH")
    if not path:
        pytest.skip("KELVANE_BATCH does not name the batch runner (ctest sets it)")
    return path


def write_design(path, design):
    """The design as the file --design reads: its columns as given, switches as 0 and 1."""
    names = list(design.keys())
    columns = [[int(value) for value in design[name]] for name in names]
    path.write_text(",".join(names) + "\n" +
                    "".join(",".join(map(str, row)) + "\n" for row in zip(*columns)))


def pandas_design():
    pandas = pytest.importorskip("pandas")
    return pandas.DataFrame({"shark_breed": [4, 9, 6], "fish_breed": [3, 3, 8],
                             "runs": [2, 1, 3]})


DESIGNS = [
    # how the design is made, the sweep's other settings, and as options
    pytest.param(pandas_design, {"runs": 2}, ["--runs", 2], id="dataframe-with-runs"),
    pytest.param(lambda: {"variant2": np.array([True, False, True]),
                          "fasting": np.array([2, 2, 6], dtype=np.int16)},
                 {"fish_percent": 30, "runs": 2},
                 ["--fish-percent", 30, "--runs", 2], id="numpy-columns-and-a-kept-setting"),
    pytest.param(lambda: kelvane.sample("lhs", 5, seed=4, fish_breed=range(2, 9),
                                        shark_breed=[5, 10]),
                 {}, [], id="sample"),
]


@pytest.mark.parametrize("make,settings,options", DESIGNS)
def test_a_design_sweeps_as_the_batch_runners_design_file(tmp_path, make, settings, options):
    design = make()
    write_design(tmp_path / "design.csv", design)
    subprocess.run([batch_path(), "--quiet", "--seed", "21", "--chronons", "150",
                    "--design", tmp_path / "design.csv", *map(str, options),
                    "-o", tmp_path / "t.csv", "--summary", tmp_path / "s.csv",
                    "--stats", tmp_path / "st.csv"], check=True)
    table = kelvane.sweep(21, 150, design=design, **settings)

    rows = list(csv.reader(io.StringIO((tmp_path / "t.csv").read_text())))
    assert list(table) == rows[0]
    assert table_rows(table) == [tuple(int(v) for v in row) for row in rows[1:]]

    with open(tmp_path / "s.csv", newline="") as file:
        expected = list(csv.DictReader(file))
    summary = table.summary()
    assert [{name: as_csv_text(name, summary[name][i]) for name in summary.columns}
            for i in range(len(summary))] == expected

    stats_rows = list(csv.reader(io.StringIO((tmp_path / "st.csv").read_text())))
    stats = table.stats()
    assert list(stats) == stats_rows[0]
    for k, name in enumerate(stats_rows[0]):
        for row, value in zip(stats_rows[1:], stats[name], strict=True):
            assert (math.isnan(value) if row[k] == "" else float(row[k]) == value), name


def test_a_designs_sweep_on_an_executor_with_its_run_hook_equals_the_local_one():
    design = {"fish_breed": [3, 7, 5], "runs": [1, 3, 2]}
    local = kelvane.sweep(4, 80, design=design)
    seen = []
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        remote = kelvane.sweep(4, 80, design=design, executor=pool,
                               on_run=lambda run, table: seen.append(run))
    assert remote == local
    assert seen == list(range(1, 7))
    assert local.settings["fish_breed"] == (3, 7, 5)


# A design's fault, named as the batch runner names it in a design file: the same cause,
# at the file's line (the header is line 1) and at the design's row counted from 0.
@pytest.mark.parametrize("design,row,cause", [
    ({"fish_breed": [3, 0]}, 1, "fish_breed takes 2..255, not '0'"),
    ({"fish_breed": [3, 4], "runs": [1, 0]}, 1, "runs takes 1..1000000, not '0'"),
    ({"fasting": [2, 4.5]}, 1, "fasting takes 1..255, not '4.5'"),
    ({"fish": [3]}, None, "unknown column 'fish' (the columns are fish_percent, shark_percent, "
                          "fish_breed, shark_breed, fasting, variant2, runs)"),
    ({"fish_breed": []}, None, "no combinations after the header"),
])
def test_a_designs_fault_is_refused_as_in_a_design_file(tmp_path, design, row, cause):
    names = list(design)
    (tmp_path / "d.csv").write_text(",".join(names) + "\n" + "".join(
        ",".join(str(design[n][r]) for n in names) + "\n"
        for r in range(len(design[names[0]]))))
    done = subprocess.run([batch_path(), "--quiet", "--design", tmp_path / "d.csv",
                           "-o", os.devnull], capture_output=True, text=True)
    assert done.returncode == 2
    line = 1 if row is None else row + 2
    assert f"--design: {tmp_path / 'd.csv'}:{line}: {cause}" in done.stderr
    place = "design" if row is None else f"design row {row}"
    with pytest.raises(ValueError) as refused:
        kelvane.sweep(1, 10, design=design)
    assert str(refused.value) == f"{place}: {cause}"


@pytest.mark.parametrize("design,keywords,error,words", [
    ({"fish_breed": [3, 4, 3]}, {}, ValueError,
     r"^design row 2: the same combination as row 0 \(a combination is given once"),
    ({"fish_breed": [3, 4]}, {"fish_breed": 5}, ValueError,
     "fish_breed is given both by design= and as a keyword"),
    ({"fish_breed": [3, 4]}, {"fasting": [2, 3]}, ValueError,
     "fasting gives several values and design= has no column fasting"),
    ({"fish_breed": [3, 4], "fasting": [2]}, {}, ValueError,
     "design's columns differ in length: 'fish_breed' has 2 values, 'fasting' 1"),
    ({}, {}, ValueError, "design has no columns"),
    ([[3, 4]], {}, TypeError, "design must be a mapping of columns"),
    ({1: [3]}, {}, TypeError, "column names must be strings"),
    ({"fish_breed": 3}, {}, TypeError, "column 'fish_breed' must be a sequence"),
    # A text could hide a row (blank) or add fields (a comma): no number, no row.
    ({"fish_breed": [3, " "]}, {}, TypeError, "design row 1: fish_breed takes numbers, not ' '"),
    ({"fish_breed": ["3,4"]}, {}, TypeError, "design row 0: fish_breed takes numbers"),
])
def test_a_design_that_cannot_be_run_is_refused_naming_the_cause(design, keywords, error,
                                                                  words):
    with pytest.raises(error, match=words):
        kelvane.sweep(1, 10, design=design, **keywords)


STUDIES = [
    # method, n, the settings' values as sensitivity() takes them and as options, on an executor
    pytest.param("sobol", 8, {"fish_breed": range(2, 13), "fasting": range(1, 7)},
                 ["--fish-breed", "2:12", "--fasting", "1:6"], False, id="sobol"),
    # Morris's trajectories are drawn from the seed; a kept setting and a switch varied.
    pytest.param("morris", 3, {"shark_breed": [4, 8, 12, 16], "variant2": (False, True),
                               "fish_percent": 30},
                 ["--shark-breed", "4,8,12,16", "--variant2", "both", "--fish-percent", "30"],
                 True, id="morris-on-an-executor"),
]


@pytest.mark.parametrize("method,n,values,options,on_executor", STUDIES)
def test_a_studys_indices_are_the_batch_runners(tmp_path, method, n, values, options,
                                                 on_executor):
    subprocess.run([batch_path(), "--quiet", "--seed", "5", "--chronons", "150", "--runs", "2",
                    "--sensitivity", f"{method}:{n}", *options, "-o", os.devnull,
                    "--indices", tmp_path / "indices.csv"], check=True)
    rows = list(csv.reader(io.StringIO((tmp_path / "indices.csv").read_text())))
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        indices = kelvane.sensitivity(method, n, seed=5, chronons=150, runs=2,
                                      executor=pool if on_executor else None, **values)
    assert list(indices) == rows[0]
    assert [list(indices["outcome"]), list(indices["parameter"])] == [
        [row[0] for row in rows[1:]], [row[1] for row in rows[1:]]]
    assert any(row[2] != "" for row in rows[1:]), "some outcome varies"
    for k, name in enumerate(rows[0][2:], start=2):
        for row, value in zip(rows[1:], indices[name], strict=True):
            assert (math.isnan(value) if row[k] == "" else float(row[k]) == value), name


@pytest.mark.parametrize("arguments,keywords,error,words", [
    (("lhs", 8), {"fasting": [2, 3]}, ValueError, "method takes 'sobol' or 'morris'"),
    (("sobol", 1), {"fasting": [2, 3]}, ValueError, "n"),
    (("sobol", 8), {"fasting": 3}, ValueError, "needs a sequence of values of at least one"),
    (("sobol", 8), {"fasting": [2, 3], "record": print}, TypeError,
     "sensitivity\\(\\) does not take record=: it returns the study's indices"),
    (("sobol", 8), {"fasting": [2, 3], "design": {"fish_breed": [3]}}, TypeError,
     "does not take design="),
])
def test_a_study_that_cannot_be_run_is_refused_naming_the_cause(arguments, keywords, error,
                                                               words):
    with pytest.raises(error, match=words):
        kelvane.sensitivity(*arguments, seed=1, chronons=10, **keywords)
