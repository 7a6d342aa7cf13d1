"""A combination's measures in the statistics: kelvane-batch --stats with --measures against the
same figures computed directly from the measures table with pandas and scipy, the columns
without measures unchanged, kelvane.stats giving the file's numbers from the tables read back,
and --from making the statistics and the measures page again from the stored tables."""

import json
import math

import numpy as np
import pandas as pd
import pytest
from scipy import stats as scipy_stats

from batch_runner import batch

SETTLING = 100
# The measures the statistics summarise, those of each --measure.
SUMMARISED = {
    "patches": ["fish_patches", "fish_patch_mean", "fish_patch_max", "shark_patches",
                "shark_patch_mean", "shark_patch_max"],
    "interface": ["contacts_per_shark"],
    "pairs": ["g_ff_1", "g_ss_1", "g_fs_1"],
}
PARAMETERS = ["fish_percent", "shark_percent", "fish_breed", "shark_breed", "fasting",
              "variant2"]
# Two combinations of three runs; the one with few fish and hungry sharks loses its fish in
# some runs before or soon after the settling cycles, so runs with few or no settled rows and
# sharks without fish (no contacts, no g fish-shark) are part of the check.
SWEEP = ["--seed", 12, "--chronons", 260, "--runs", 3, "--fish-percent", "4,40",
         "--shark-percent", 25]


def read(path):
    # Round-trip parsing: the runner reads each number as the closest double, as this does.
    return pd.read_csv(path, float_precision="round_trip")


@pytest.fixture(scope="module")
def sweep(tmp_path_factory):
    folder = tmp_path_factory.mktemp("sweep")
    files = {kind: folder / f"{kind}.csv" for kind in ("table", "measures", "stats", "plain")}
    batch(*SWEEP, "-o", files["table"], "--measures", files["measures"], "--measure-every", 20,
          "--stats", files["stats"], "--measures-plot", folder / "measures.svg")
    batch(*SWEEP, "-o", folder / "plain-table.csv", "--stats", files["plain"])
    return folder, files


def expected(measures, column):
    """Per combination: the runs measured after settling, and the mean, sd and 95 % Student-t
    interval of the runs' means of `column` over their rows after settling."""
    settled = measures[measures["chronon"] > SETTLING]
    out = {}
    for key, rows in settled.groupby(PARAMETERS, sort=False):
        means = rows.groupby("run")[column].mean().dropna().to_numpy()
        n = len(means)
        mean = means.mean() if n else math.nan
        sd = means.std(ddof=1) if n > 1 else math.nan
        half = scipy_stats.t.ppf(0.975, n - 1) * sd / math.sqrt(n) if n > 1 else math.nan
        out[key] = (rows["run"].nunique(), mean, sd, mean - half, mean + half)
    return out


def test_the_measures_columns_are_the_runs_settled_means_with_their_intervals(sweep):
    _, files = sweep
    measures, table = read(files["measures"]), read(files["stats"])
    assert len(table) == 2
    for column in sum(SUMMARISED.values(), []):
        want = expected(measures, column)
        for _, row in table.iterrows():
            key = tuple(int(row[p]) for p in PARAMETERS)
            runs, mean, sd, low, high = want.get(key, (0,) + (math.nan,) * 4)
            assert row["measured_runs"] == runs
            got = [row[column], row[column + "_sd"], row[column + "_low"],
                   row[column + "_high"]]
            np.testing.assert_allclose(got, [mean, sd, low, high], rtol=1e-9, atol=1e-9,
                                       err_msg=f"{column} {key}")


def test_without_measures_the_statistics_are_unchanged(sweep):
    _, files = sweep
    plain = files["plain"].read_text().splitlines()
    measured = files["stats"].read_text().splitlines()
    width = len(plain[0].split(","))
    assert "measured_runs" not in plain[0]
    assert [",".join(line.split(",")[:width]) for line in measured] == plain
    assert measured[0].split(",")[width:width + 5] == [
        "measured_runs", "fish_patches", "fish_patches_sd", "fish_patches_low",
        "fish_patches_high"]


def test_the_data_package_describes_the_measures_columns(sweep):
    folder, files = sweep
    package = json.loads((folder / "table.csv.datapackage.json").read_text())
    resource = next(r for r in package["resources"] if r["name"] == "stats")
    fields = resource["schema"]["fields"]
    assert [f["name"] for f in fields] == files["stats"].read_text().split("\n")[0].split(",")
    assert "(undescribed)" not in json.dumps(resource)
    described = {f["name"]: f for f in fields}
    assert described["measured_runs"]["type"] == "integer"
    assert "largest fish patch" in described["fish_patch_max"]["description"]
    assert described["g_fs_1_high"]["type"] == "number"


@pytest.mark.parametrize("measure", ["interface", "patches,pairs"])
def test_only_the_measures_taken_are_summarised(tmp_path, measure):
    stats = tmp_path / "s.csv"
    batch("--seed", 4, "--chronons", 130, "--runs", 2, "--measures", tmp_path / "m.csv",
          "--measure", measure, "--measure-every", 30, "--stats", stats, "-o", tmp_path / "t.csv")
    header = stats.read_text().split("\n")[0].split(",")
    for name, columns in SUMMARISED.items():
        for column in columns:
            assert (column in header) == (name in measure), column


def test_python_gives_the_files_statistics_from_the_tables_read_back(sweep):
    kelvane = pytest.importorskip("kelvane")
    folder, files = sweep
    table, measures = read(files["table"]), read(files["measures"])
    want = read(files["stats"])
    got = kelvane.stats(table, measures=measures)
    assert list(got) == list(want.columns)
    for name in want.columns:
        np.testing.assert_array_equal(got[name], want[name].to_numpy(), err_msg=name)
    # A sweep made in Python measures the same fields; its table keeps every decimal the
    # file rounds to four, which two runs' intervals (t = 12.7) widen to about 1e-4.
    made = kelvane.sweep(12, 260, runs=3, fish_percent=[4, 40], shark_percent=25,
                         measure_every=20).stats()
    assert list(made) == list(want.columns)
    for name in want.columns:
        np.testing.assert_allclose(made[name], want[name].to_numpy(), rtol=1e-3, atol=1e-3,
                                   err_msg=name)


def shuffled(measures):
    return measures.iloc[::-1].reset_index(drop=True)


def without_run(run):
    return lambda measures: measures[measures["run"] != run].reset_index(drop=True)


def renumbered(measures):
    out = measures.copy()
    out.loc[out["run"] == 2, "run"] = 99
    return out


def other_parameter(measures):
    out = measures.copy()
    out.loc[out["run"] == 1, "fish_percent"] = 41
    return out


@pytest.mark.parametrize("change, words", [
    (shuffled, "measures row 0: chronon 260, expected 1"),
    (without_run(3), "run 3 of the table has no measures"),
    (renumbered, "run 99 is not a run of the table"),
    (other_parameter, "run 1 has fish_percent 41, the table's 4"),
    (lambda m: m.drop(columns="chronon"), "the measures have no column 'chronon'"),
])
def test_python_refuses_measures_that_are_not_the_tables_runs(sweep, change, words):
    kelvane = pytest.importorskip("kelvane")
    _, files = sweep
    table, measures = read(files["table"]), read(files["measures"])
    with pytest.raises(ValueError, match=words):
        kelvane.stats(table, measures=change(measures))


def test_from_makes_the_statistics_and_the_measures_page_again_from_the_stored_tables(sweep):
    folder, files = sweep
    stats, page = folder / "again-stats.csv", folder / "again.svg"
    batch("--from", files["table"], "--measures", files["measures"], "--stats", stats,
          "--measures-plot", page)
    assert stats.read_bytes() == files["stats"].read_bytes()
    assert page.read_bytes() == (folder / "measures.svg").read_bytes()


def test_the_measures_page_carries_where_it_came_from(sweep):
    folder, _ = sweep
    drawing = (folder / "measures.svg").read_text()
    assert "<title>Spatial measures of the Kelvane sweep, base seed 12</title>" in drawing
    assert "--measure-every" not in drawing or "measure-every = 20" in drawing
    assert "Base seed: 12" in drawing and "Runs: 6 of 6 in 2 combinations" in drawing


def reversed_rows(lines):
    return lines[:1] + lines[:0:-1]


def other_run(lines):
    return lines[:1] + [line.replace("2,", "9,", 1) if line.startswith("2,") else line
                        for line in lines[1:]]


def without_chronon(lines):
    return [",".join(f for i, f in enumerate(line.split(",")) if i != 8) for line in lines]


@pytest.mark.parametrize("change, extra, words", [
    (reversed_rows, [], "m.csv:2: chronon"),
    (other_run, [], "run 9 is not a run of"),
    (lambda lines: lines[:1] + [l for l in lines[1:] if not l.startswith("3,")], [],
     "has no rows of run 3"),
    (without_chronon, [], "no column 'chronon': it is not a --measures table"),
    (lambda lines: lines, ["--plot", "p.svg"], "--measures with --from names the measures"),
])
def test_from_refuses_measures_that_are_not_the_tables_runs(sweep, tmp_path, change, extra,
                                                            words):
    _, files = sweep
    measures = tmp_path / "m.csv"
    measures.write_text("\n".join(change(files["measures"].read_text().splitlines())) + "\n")
    outputs = extra or ["--measures-plot", tmp_path / "m.svg"]
    done = batch("--from", files["table"], "--measures", measures, *outputs, check=False,
                 cwd=tmp_path)
    assert done.returncode == 2 and words in done.stderr, done.stderr
    assert not (tmp_path / "m.svg").exists()


def test_from_draws_the_measures_page_of_a_thinned_table_but_not_its_statistics(tmp_path):
    # The page needs only the table's runs; the statistics need every chronon of them.
    sweep = ["--seed", 3, "--runs", 2, "--chronons", 130, "--every", 5]
    batch(*sweep, "-o", tmp_path / "t.csv", "--measures", tmp_path / "m.csv",
          "--measure-every", 10, "--measures-plot", tmp_path / "p.svg")
    batch("--from", tmp_path / "t.csv", "--measures", tmp_path / "m.csv",
          "--measures-plot", tmp_path / "again.svg")
    assert (tmp_path / "again.svg").read_bytes() == (tmp_path / "p.svg").read_bytes()
    done = batch("--from", tmp_path / "t.csv", "--measures", tmp_path / "m.csv",
                 "--measures-plot", tmp_path / "again2.svg", "--stats", tmp_path / "s.csv",
                 check=False)
    assert done.returncode == 2 and "need every chronon" in done.stderr, done.stderr
    assert not (tmp_path / "again2.svg").exists()


def test_a_piped_measures_table_is_read_once_when_the_descriptor_records_its_step(sweep,
                                                                                  tmp_path):
    folder, files = sweep
    # Beside its data package the table's --measure-every is known: one pass over a pipe.
    piped = files["measures"].read_text()
    batch("--from", files["table"], "--measures", "/dev/stdin", "--measures-plot",
          tmp_path / "piped.svg", input=piped)
    assert (tmp_path / "piped.svg").read_bytes() == (folder / "measures.svg").read_bytes()
    # Alone, the step is found by reading the table twice, which a pipe cannot give.
    alone = tmp_path / "alone.csv"
    alone.write_bytes(files["table"].read_bytes())
    done = batch("--from", alone, "--measures", "/dev/stdin", "--measures-plot",
                 tmp_path / "alone.svg", input=piped, check=False)
    assert done.returncode == 2 and "is not a regular file" in done.stderr, done.stderr
    batch("--from", alone, "--measures", files["measures"], "--measures-plot",
          tmp_path / "alone.svg")
    assert (tmp_path / "alone.svg").exists()
