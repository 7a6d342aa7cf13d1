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
