"""kelvane.stats and SweepTable.stats against kelvane-batch --stats on the same sweep."""

import csv
import io
import math
import os
import subprocess

import numpy as np
import pytest

import kelvane


def batch_stats(tmp_path, *options):
    path = os.environ.get("KELVANE_BATCH")
    if not path:
        pytest.skip("KELVANE_BATCH does not name the batch runner (ctest sets it)")
    out = tmp_path / "stats.csv"
    subprocess.run([path, "--quiet", *map(str, options), "-o", tmp_path / "t.csv", "--stats", out],
                   check=True)
    rows = list(csv.reader(io.StringIO(out.read_text())))
    return rows[0], rows[1:]


@pytest.mark.parametrize("settings", [
    dict(seed=7, chronons=600, runs=4, shark_breed=range(3, 7), fasting=[3, 4]),
    dict(seed=3, chronons=300, runs=1, fish_breed=[2, 3, 4]),
    dict(seed=5, chronons=90, runs=3, shark_breed=[6, 8]),  # too short to settle
])
def test_stats_equal_the_command_lines_file(tmp_path, settings):
    options = []
    for name, value in settings.items():
        values = list(value) if isinstance(value, (list, range)) else [value]
        options += ["--" + name.replace("_", "-"), ",".join(map(str, values))]
    header, rows = batch_stats(tmp_path, *options)
    table = kelvane.sweep(**settings)
    for result in (kelvane.stats(table), table.stats()):
        assert list(result) == header
        for k, name in enumerate(header):
            column = result[name]
            assert len(column) == len(rows)
            for row, value in zip(rows, column):
                if row[k] == "":
                    assert math.isnan(value), name
                else:
                    # The file's numbers read back as the same doubles.
                    assert float(row[k]) == value, (name, row[k], value)
                    if np.issubdtype(column.dtype, np.integer):
                        assert str(value) == row[k]


def test_a_table_read_back_gives_the_same_statistics(tmp_path):
    pandas = pytest.importorskip("pandas")
    table = kelvane.sweep(seed=11, chronons=400, runs=3, fasting=[2, 3])
    frame = table.to_pandas()
    direct = kelvane.stats(table)
    from_frame = kelvane.stats(frame)
    for name in direct:
        np.testing.assert_array_equal(direct[name], from_frame[name])


def test_a_table_without_the_sweeps_columns_is_refused():
    with pytest.raises(ValueError, match="no column 'run'"):
        kelvane.stats(kelvane.run(seed=1, chronons=20))


# A table that no longer holds every chronon of every run in order is refused by both hosts
# with the same cause: kelvane-batch --from names the file and the line, kelvane.stats the
# row (from 0). Each case is a change a user might make to the DataFrame.
@pytest.mark.parametrize("change, cause", [
    (lambda f: f.sample(frac=1, random_state=3), r"chronon \d+, expected 1 \(a run starts"),
    (lambda f: f[f.chronon > 100], r"chronon 101, expected 1 \(a run starts at chronon 1\)"),
    (lambda f: f[(f.chronon - 1) % 10 == 0],
     r"chronon 11, expected 2 \(one chronon after the last; a table written with --every 10\?\)"),
    (lambda f: f.sort_values(["chronon", "run"], kind="stable"),
     r"run 1 again after other runs: the rows of a run must be together"),
])
def test_a_changed_table_is_refused_alike_by_every_host(tmp_path, change, cause):
    import re
    pandas = pytest.importorskip("pandas")
    frame = change(kelvane.sweep(seed=11, chronons=200, runs=2, fasting=[2, 3],
                                 stop_at_extinction=False).to_pandas())
    with pytest.raises(ValueError, match=r"^stats: row \d+: " + cause) as refused:
        kelvane.stats(frame)
    path = os.environ.get("KELVANE_BATCH")
    if not path:
        pytest.skip("KELVANE_BATCH does not name the batch runner (ctest sets it)")
    # As the runner writes it: the switch as 0 or 1.
    frame.astype({"variant2": int}).to_csv(tmp_path / "changed.csv", index=False)
    ran = subprocess.run([path, "--from", tmp_path / "changed.csv", "--stats",
                          tmp_path / "stats.csv"], capture_output=True, text=True)
    assert ran.returncode == 2
    said = re.search(r"changed\.csv:\d+: (.*)", ran.stderr).group(1)
    assert str(refused.value).split(": ", 2)[2] == said
    assert not (tmp_path / "stats.csv").exists()


def test_a_table_cut_short_is_refused():
    frame = kelvane.sweep(seed=11, chronons=200, runs=2, fasting=[2, 3],
                          stop_at_extinction=False).to_pandas()
    with pytest.raises(ValueError, match=r"stats: run 4 ends at chronon 190 without an end "
                                         r"event, run 1 at chronon 200 \(a table cut short"):
        kelvane.stats(frame.iloc[:-10])
    # A cut at a run's end leaves whole runs: what is there is taken.
    assert list(kelvane.stats(frame.iloc[:-200])["runs"]) == [2, 1]
