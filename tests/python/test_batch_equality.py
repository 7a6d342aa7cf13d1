"""The module's numbers against kelvane-batch's: the same seed and settings, the same rows."""

import numpy as np
import pytest

import kelvane
from conftest import table_rows

# Settings as the module names them, with kelvane-batch's flag for each.
FLAGS = {
    "fish_percent": "--fish-percent",
    "shark_percent": "--shark-percent",
    "fish_breed": "--fish-breed",
    "shark_breed": "--shark-breed",
    "fasting": "--fasting",
}


def batch_arguments(settings):
    arguments = []
    for name, value in settings.items():
        if name == "variant2":
            if value is True:
                arguments.append("--variant2")
            elif value == (False, True):
                arguments += ["--variant2", "both"]
            continue
        if isinstance(value, (list, tuple, range)):
            value = ",".join(str(v) for v in value)
        arguments += [FLAGS[name], value]
    return arguments


RUNS = [
    pytest.param(12345, 400, {}, True, id="defaults"),
    pytest.param(7, 300, {"fish_breed": 3, "shark_breed": 8, "fasting": 4, "variant2": True},
                 True, id="variant2"),
    # Sharks everywhere: the fish die out and the run stops early.
    pytest.param(99, 500, {"fish_percent": 2, "shark_percent": 60}, True, id="fish-die-out"),
    pytest.param(99, 60, {"fish_percent": 2, "shark_percent": 60}, False, id="no-stop"),
    # The percentages ask for more than the field: the placement stops when it is full.
    pytest.param(0, 40, {"fish_percent": 90, "shark_percent": 90, "fish_breed": 255,
                         "shark_breed": 2, "fasting": 255}, False, id="crowded-extremes"),
]


@pytest.mark.parametrize("seed, chronons, settings, stop", RUNS)
def test_run_equals_batch(batch, seed, chronons, settings, stop):
    header, rows = batch("--seed", seed, "--chronons", chronons, *batch_arguments(settings),
                         *([] if stop else ["--no-stop"]))
    table = kelvane.run(seed, chronons, stop_at_extinction=stop, **settings)
    assert table.columns == header
    assert table_rows(table) == rows


@pytest.mark.parametrize("seed, chronons, settings, stop", RUNS)
def test_stepped_ocean_equals_batch_without_stop(batch, seed, chronons, settings, stop):
    _, rows = batch("--seed", seed, "--chronons", chronons, "--no-stop",
                    *batch_arguments(settings))
    ocean = kelvane.Ocean(seed, **settings)
    shown = [(ocean.chronon, ocean.fish_count, ocean.shark_count)]
    for _ in range(chronons - 1):
        ocean.step()
        shown.append((ocean.chronon, ocean.fish_count, ocean.shark_count))
    assert shown == rows


def test_ocean_stepped_in_one_call_equals_single_steps():
    single = kelvane.Ocean(31)
    for _ in range(250):
        single.step()
    many = kelvane.Ocean(31)
    many.step(250)
    assert (many.chronon, many.fish_count, many.shark_count) == (
        single.chronon, single.fish_count, single.shark_count)
    assert np.array_equal(many.fish_ages, single.fish_ages)
    assert np.array_equal(many.fasting_counters, single.fasting_counters)


SWEEPS = [
    pytest.param(42, 150, 2, {"fish_breed": [2, 5], "shark_breed": range(6, 15, 4),
                              "variant2": (False, True)}, True, id="breeds-variant"),
    pytest.param(2024, 120, 3, {"fish_percent": (20, 70), "fasting": [2, 4]}, False,
                 id="no-stop-replicates"),
    # Runs that end at different chronons: rows must still come in run order.
    pytest.param(5, 400, 4, {"fish_percent": 2, "shark_percent": (30, 60)}, True,
                 id="ragged-runs"),
]


@pytest.mark.parametrize("seed, chronons, runs, settings, stop", SWEEPS)
def test_sweep_equals_batch_long_table(batch, seed, chronons, runs, settings, stop):
    header, rows = batch("--long", "--seed", seed, "--chronons", chronons, "--runs", runs,
                         *batch_arguments(settings), *([] if stop else ["--no-stop"]))
    table = kelvane.sweep(seed, chronons, runs=runs, stop_at_extinction=stop, **settings)
    assert table.columns == header
    assert table_rows(table) == rows


def test_sweep_row_seed_reruns_that_run_alone():
    table = kelvane.sweep(8, 80, runs=3, fish_breed=[3, 4])
    frame = table.to_pandas()
    for _, rows in frame.groupby("run"):
        first = rows.iloc[0]
        alone = kelvane.run(int(first.seed), 80, fish_breed=int(first.fish_breed))
        assert np.array_equal(alone.fish, rows.fish.to_numpy())
        assert np.array_equal(alone.sharks, rows.sharks.to_numpy())


def test_sweep_of_one_run_equals_batch_long_table_and_the_run(batch):
    header, rows = batch("--long", "--seed", 77, "--chronons", 90, "--fish-breed", 4)
    single = kelvane.sweep(77, 90, fish_breed=[4])
    assert single.columns == header
    assert table_rows(single) == rows
    assert set(single.seed.tolist()) == {77}, "a sweep of one run keeps the seed itself"
    alone = kelvane.run(77, 90, fish_breed=4)
    assert np.array_equal(single.chronon, alone.chronon)
    assert np.array_equal(single.fish, alone.fish)


def test_sweep_on_two_threads_equals_one_thread():
    arguments = dict(seed=3, chronons=200, runs=3, fish_breed=range(2, 6), shark_percent=(3, 20))
    one = kelvane.sweep(threads=1, **arguments)
    two = kelvane.sweep(threads=2, **arguments)
    every_core = kelvane.sweep(threads=None, **arguments)
    for name in one.columns:
        assert np.array_equal(one[name], two[name]), name
        assert np.array_equal(one[name], every_core[name]), name
