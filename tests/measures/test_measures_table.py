"""The batch runner's measures table: computed inside the run from the live field, one row
per run and measured chronon with the run's columns, equal to the measures of the run's own
snapshots read back in Python; its options refused where they cannot serve."""

import csv
import gzip
import json
import math

import numpy as np
import pytest

import kelvane
from batch_runner import batch


def read_table(path):
    opener = gzip.open if str(path).endswith(".gz") else open
    with opener(path, "rt", newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], [dict(zip(rows[0], row)) for row in rows[1:]]


def number(text):
    return math.nan if text == "" else float(text)


def assert_row_is(row, m):
    """A table row equals the measures Python gives for the same field (to the table's four
    decimals)."""
    assert int(row["fish"]) == m["fish"] and int(row["sharks"]) == m["sharks"]
    for species in ("fish", "shark"):
        for key in ("_patches", "_patch_max"):
            assert int(row[species + key]) == m[species + key], species + key
        np.testing.assert_allclose(number(row[species + "_patch_mean"]),
                                   m[species + "_patch_mean"], atol=5e-5)
        bins = [int(row[f"{species}_bin_{low}"]) for low in m["bin_lower"]]
        np.testing.assert_array_equal(bins, m[species + "_bins"])
    np.testing.assert_allclose(number(row["contacts_per_shark"]), m["contacts_per_shark"],
                               atol=5e-5)
    for pair in ("ff", "ss", "fs"):
        values = [number(row[f"g_{pair}_{r}"]) for r in m["radius"]]
        np.testing.assert_allclose(values, m["g_" + pair], atol=5e-5, err_msg=pair)


def test_the_table_equals_the_measures_of_the_runs_snapshots(tmp_path):
    snapshots, measures, table = tmp_path / "runs.h5", tmp_path / "m.csv.gz", tmp_path / "t.csv"
    batch("--seed", 99, "--chronons", 120, "--runs", 2, "--fish-percent", "30,50",
          "--snapshots", snapshots, "--snapshot-every", 25,
          "--measures", measures, "--measure-every", 25, "-o", table)
    header, rows = read_table(measures)
    long_header, long_rows = read_table(table)
    run_columns = long_header[:long_header.index("chronon")]
    assert header[:len(run_columns) + 3] == run_columns + ["chronon", "fish", "sharks"]
    assert header[len(run_columns) + 3:len(run_columns) + 9] == [
        "fish_patches", "fish_patch_mean", "fish_patch_max",
        "shark_patches", "shark_patch_mean", "shark_patch_max"]
    for run in range(1, 5):
        mine = [r for r in rows if r["run"] == str(run)]
        its_rows = [r for r in long_rows if r["run"] == str(run)]
        last = int(its_rows[-1]["chronon"])
        # Chronon 1, every 25th after it and the run's last, once each.
        assert [int(r["chronon"]) for r in mine] == sorted({*range(1, last + 1, 25), last})
        for r in mine:
            counts = next(c for c in its_rows if c["chronon"] == r["chronon"])
            assert {k: r[k] for k in run_columns} == {k: counts[k] for k in run_columns}
            if (int(r["chronon"]) - 1) % 25 == 0:
                ocean = kelvane.Ocean.from_snapshot(snapshots, run=run, chronon=int(r["chronon"]))
                assert_row_is(r, ocean.measures())
    package = json.loads((tmp_path / "t.csv.datapackage.json").read_text())
    resource = next(r for r in package["resources"] if r["name"] == "measures")
    assert resource["compression"] == "gz"
    assert [f["name"] for f in resource["schema"]["fields"]] == header
    assert "(undescribed)" not in json.dumps(resource)
    assert "measure-every = 25" in package["kelvane"]["config"]


def test_the_last_chronon_of_a_run_ended_by_extinction_is_measured(tmp_path):
    measures, table = tmp_path / "m.csv", tmp_path / "t.csv"
    # Few fish and hungry sharks: the fish die out early and the rule stops the run.
    batch("--seed", 5, "--chronons", 3000, "--fish-percent", 2, "--shark-percent", 30,
          "--long", "--measures", measures, "--measure-every", 1000, "--measure", "interface",
          "-o", table)
    header, rows = read_table(measures)
    _, counts = read_table(table)
    last = counts[-1]["chronon"]
    assert int(last) < 3000
    assert [r["chronon"] for r in rows] == ["1", last]
    assert header[-1] == "contacts_per_shark" and "g_ff_1" not in header
    assert (rows[-1]["fish"], rows[-1]["sharks"]) == (counts[-1]["fish"], counts[-1]["sharks"])


@pytest.mark.parametrize("arguments, words", [
    (("--measure", "patches"), "--measure needs --measures FILE"),
    (("--measure-every", 5), "--measure-every needs --measures FILE"),
    (("--measures", "m.csv", "--measure", "patches,shoals"), "'shoals' is no measure"),
    (("--measures", "m.csv", "--measure-every", 0), "--measure-every"),
    (("--measures", "m.csv.bz2"), "--measures"),
    (("--measures", "m.csv", "--measures-plot", "m.png", "--join", "a.csv", "--seed", 1),
     "--measures-plot does not go with"),
])
def test_measures_that_cannot_be_written_are_refused_naming_the_flag(tmp_path, arguments, words):
    done = batch("--chronons", 10, *arguments, "-o", tmp_path / "t.csv", check=False)
    assert done.returncode == 2
    assert words in done.stderr
    assert not (tmp_path / "t.csv").exists()


def test_pythons_sweep_measures_as_the_batch_runner_does(tmp_path):
    measures = tmp_path / "m.csv"
    batch("--seed", 41, "--chronons", 90, "--runs", 2, "--shark-breed", "10,14",
          "--measures", measures, "--measure-every", 20, "--measure", "patches,pairs",
          "-o", tmp_path / "t.csv")
    header, rows = read_table(measures)
    table = kelvane.sweep(41, 90, runs=2, shark_breed=[10, 14], measure="patches,pairs",
                          measure_every=20, threads=2).measures()
    assert list(table) == header
    assert len(table["run"]) == len(rows)
    for name in header:
        np.testing.assert_allclose(table[name], [number(r[name]) for r in rows], atol=5e-5,
                                   err_msg=name)
    # A run's measures at a chronon are those of the ocean stepped to it.
    one = kelvane.run(41, 90, shark_breed=10, measure_every=30).measures()
    assert list(one["chronon"]) == [1, 31, 61, 90]
    ocean = kelvane.Ocean(41, shark_breed=10)
    ocean.step(60)
    m = ocean.measures()
    at = list(one["chronon"]).index(61)
    np.testing.assert_allclose([one[f"g_fs_{r}"][at] for r in m["radius"]], m["g_fs"])
    assert one["fish_patch_max"][at] == m["fish_patch_max"]
    with pytest.raises(ValueError, match="without measures"):
        kelvane.run(41, 10).measures()
    with pytest.raises(ValueError, match="measure_every"):
        kelvane.run(41, 10, measure_every=0)


def test_a_dry_run_counts_what_measuring_adds_and_writes_nothing(tmp_path):
    done = batch("--seed", 3, "--runs", 4, "--chronons", 100, "--measures", tmp_path / "m.csv",
                 "--measure-every", 10, "-o", tmp_path / "t.csv", "--dry-run")
    # Chronons 1, 11, ..., 91 and the last (100): 11 in each of the 4 runs.
    assert "at most 44 measured chronons" in done.stdout
    assert "'" + str(tmp_path / "m.csv") + "' (--measures)" in done.stdout
    assert list(tmp_path.iterdir()) == []


def test_the_measures_plot_draws_every_combination_or_is_refused_without_its_measures(tmp_path):
    batch("--seed", 8, "--chronons", 160, "--runs", 2, "--shark-breed", "8,12",
          "--measures", tmp_path / "m.csv", "--measure-every", 10,
          "--measures-plot", tmp_path / "m.svg", "-o", tmp_path / "t.csv")
    drawing = (tmp_path / "m.svg").read_text()
    package = json.loads((tmp_path / "t.csv.datapackage.json").read_text())
    assert [r["name"] for r in package["resources"]][-2:] == ["measures", "measures-plot"]
    assert drawing.startswith("<?xml") and "</svg>" in drawing
    for refused, words in [
        (("--measures", tmp_path / "m2.csv", "--measure", "patches"), "patches and pairs"),
        ((), "--measures-plot needs --measures FILE"),
        (("--measures", tmp_path / "m2.csv"), "ending in .png, .pdf or .svg"),
    ]:
        plot = tmp_path / ("m2.txt" if "ending" in words else "m2.png")
        done = batch("--chronons", 10, *refused, "--measures-plot", plot, "-o",
                     tmp_path / "t2.csv", check=False)
        assert done.returncode == 2 and words in done.stderr, done.stderr


# Two combinations of two runs, the few-fish one ending early, measured every 25th chronon.
SWEEP = ["--seed", 21, "--chronons", 150, "--runs", 2, "--fish-percent", "3,40",
         "--shark-percent", 25]
MEASURING = {"--measure": "patches,interface", "--measure-every": 25}
SHARDED = SWEEP + [str(v) for item in MEASURING.items() for v in item]


@pytest.fixture(scope="module")
def shards(tmp_path_factory):
    folder = tmp_path_factory.mktemp("shards")
    batch(*SHARDED, "-o", folder / "whole.csv", "--measures", folder / "whole-m.csv.gz")
    for i in (1, 2, 3):
        batch(*SHARDED, "--shard", f"{i}/3", "-o", folder / f"t{i}.csv",
              "--measures", folder / f"m{i}.csv.gz")
    return folder


def test_the_shards_measures_join_into_the_bytes_one_machine_writes(shards, tmp_path):
    # Parts in any order, the measures' among the tables'.
    batch(*SHARDED, "--join", shards / "m2.csv.gz", shards / "t3.csv", shards / "t1.csv",
          shards / "m3.csv.gz", shards / "t2.csv", shards / "m1.csv.gz",
          "-o", tmp_path / "t.csv", "--measures", tmp_path / "m.csv.gz")
    assert (tmp_path / "m.csv.gz").read_bytes() == (shards / "whole-m.csv.gz").read_bytes()
    assert (tmp_path / "t.csv").read_bytes() == (shards / "whole.csv").read_bytes()
    package = json.loads((tmp_path / "t.csv.datapackage.json").read_text())
    assert "measures" in [r["name"] for r in package["resources"]]
    # Without --measures the measures parts are refused, with what they look like.
    done = batch(*SWEEP, "--join", shards / "t1.csv", shards / "t2.csv", shards / "t3.csv",
                 shards / "m1.csv.gz", "-o", tmp_path / "t2.csv", check=False)
    assert done.returncode == 2 and "a measures table? name the joined one with --measures" in \
        done.stderr, done.stderr


def lines_of(path):
    with gzip.open(path, "rt") as f:
        return f.read().splitlines(keepends=True)


@pytest.mark.parametrize("change, options, words", [
    (lambda lines: lines, ["--measure", "patches"], "nor that of the measures table --measure"),
    (lambda lines: lines[:1] + lines[2:], [], "expected 1 (a run starts at chronon 1)"),
    (lambda lines: lines[:-1], [], "without an end event"),
    (lambda lines: lines + lines[-1:], [], "chronon 150 after chronon 150"),
    (lambda lines: lines, ["--measure-every", 30], "chronon 51 after chronon 26"),
])
def test_measures_parts_that_are_not_the_sweeps_are_refused(shards, tmp_path, change, options,
                                                            words):
    part = tmp_path / "m1.csv"
    part.write_text("".join(change(lines_of(shards / "m1.csv.gz"))))
    measuring = {**MEASURING, **dict(zip(options[::2], options[1::2]))}
    arguments = SWEEP + [str(v) for item in measuring.items() for v in item]
    done = batch(*arguments, "--join", shards / "t1.csv", shards / "t2.csv", shards / "t3.csv",
                 part, shards / "m2.csv.gz", shards / "m3.csv.gz", "-o", tmp_path / "t.csv",
                 "--measures", tmp_path / "m.csv", check=False)
    assert done.returncode == 2 and words in done.stderr, done.stderr
    assert not (tmp_path / "m.csv").exists()
