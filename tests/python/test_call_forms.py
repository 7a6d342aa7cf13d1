"""One way to call: settings by keyword, mistakes told in one line, the old positional
forms still taken with a DeprecationWarning, and what the module does on its own said as
a warning."""

import os
import re
import subprocess
import sys
import warnings

import numpy as np
import pytest

import kelvane
from conftest import table_rows

MISTAKES = [
    (kelvane.Ocean, (1,), {"fish_breeed": 3},
     "Ocean() got an unexpected keyword argument 'fish_breeed'; did you mean 'fish_breed'?"),
    (kelvane.run, (1, 5), {"stop_at_extintion": False},
     "run() got an unexpected keyword argument 'stop_at_extintion'; "
     "did you mean 'stop_at_extinction'?"),
    (kelvane.sweep, (1, 5), {"runz": 3},
     "sweep() got an unexpected keyword argument 'runz'; did you mean 'runs'?"),
    (kelvane.sweep, (1, 5), {"colour": "red"},
     "sweep() got an unexpected keyword argument 'colour' (it takes seed, chronons, runs, "
     "threads, stop_at_extinction, fish_percent, shark_percent, fish_breed, shark_breed, "
     "fasting, variant2, progress, stop, executor, measure, measure_every, record, "
     "record_every, on_run, design)"),
    (kelvane.run, (1,), {}, "run() missing required argument 'chronons'"),
    (kelvane.sweep, (), {"chronons": 5}, "sweep() missing required argument 'seed'"),
    (kelvane.run, (1, 5, 40), {}, "run() takes 2 positional arguments but 3 were given"),
    (kelvane.run, (1, 5), {"seed": 2}, "run() got multiple values for argument 'seed'"),
    (kelvane.sweep, (1, 5, 2, None, True, 50), {},
     "sweep() takes 2 positional arguments but 6 were given"),
    (kelvane.Ocean, (1, 50, 3, 6, 12, 3, False, 9), {},
     "Ocean() takes 1 positional argument but 8 were given"),
    (lambda **kw: kelvane.Ocean(1).set(**kw), (), {"fasting_time": 4},
     "Ocean.set() got an unexpected keyword argument 'fasting_time'"),
    (lambda *a: kelvane.Ocean(1).set(*a), (4,), {},
     "Ocean.set() takes 0 positional arguments but 1 was given"),
    (lambda **kw: kelvane.Ocean(1).step(**kw), (), {"chronons": 4},
     "Ocean.step() got an unexpected keyword argument 'chronons' (it takes count, record, "
     "record_every)"),
]


@pytest.mark.parametrize("call, args, kwargs, message", MISTAKES)
def test_a_call_mistake_is_one_line_naming_it(call, args, kwargs, message):
    with pytest.raises(TypeError) as raised:
        call(*args, **kwargs)
    text = str(raised.value)
    assert text == message or text.startswith(message)
    assert "\n" not in text and "object" not in text


OLD_FORMS = [
    # (old call, the same call by keyword, the names the warning gives)
    (lambda: kelvane.sweep(3, 40, 2), lambda: kelvane.sweep(3, 40, runs=2), "runs is"),
    (lambda: kelvane.sweep(3, 40, 2, 1, False),
     lambda: kelvane.sweep(3, 40, runs=2, threads=1, stop_at_extinction=False),
     "runs, threads, stop_at_extinction are"),
]


@pytest.mark.parametrize("old, new, names", OLD_FORMS)
def test_old_positional_forms_still_work_with_a_deprecation(old, new, names):
    with pytest.deprecated_call() as caught:
        table = old()
    assert [str(w.message).split(":")[1].strip().startswith(names) for w in caught] == [True]
    assert "the next release will refuse" in str(caught[0].message)
    assert table_rows(table) == table_rows(new())


def test_old_positional_settings_of_an_ocean_still_work_with_a_deprecation():
    with pytest.deprecated_call(match=re.escape(
            "Ocean(): fish_percent, shark_percent, fish_breed are given by position")):
        old = kelvane.Ocean(5, 30, 4, 3)
    new = kelvane.Ocean(5, fish_percent=30, shark_percent=4, fish_breed=3)
    old.step(20)
    new.step(20)
    assert old.settings == new.settings
    assert np.array_equal(old.fish_ages, new.fish_ages)


def test_a_deprecation_points_at_the_callers_line():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        kelvane.sweep(1, 2, 1)
    assert caught[0].filename == __file__


def test_the_keyword_forms_warn_of_nothing():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        kelvane.sweep(1, 5, runs=2, threads=1, stop_at_extinction=False, fish_breed=[2, 3])
        kelvane.run(1, 5, fish_percent=60, stop_at_extinction=False)
        ocean = kelvane.Ocean(1, fish_percent=60, shark_percent=40)
        ocean.set(fasting=4)
        ocean.place(seed=3)
        ocean.step(count=2)


def test_variant2_both_sweeps_off_then_on(batch):
    both = kelvane.sweep(11, 60, runs=2, variant2="both")
    assert table_rows(both) == table_rows(kelvane.sweep(11, 60, runs=2, variant2=(False, True)))
    _, rows = batch("--long", "--seed", 11, "--chronons", 60, "--runs", 2, "--variant2", "both")
    assert table_rows(both) == rows


# ---- Warnings -------------------------------------------------------------------------

CELLS = 72 * 72

OVER_ASKING = [
    (lambda: kelvane.Ocean(1, fish_percent=90, shark_percent=90),
     f"fish_percent 90 and shark_percent 90 ask for 4665 fish and 4665 sharks on {CELLS} "
     "cells: 4665 fish and 519 sharks are placed"),
    (lambda: kelvane.Ocean(1, fish_percent=150),
     f"fish_percent 150 and shark_percent 3 ask for 7776 fish and 155 sharks on {CELLS} cells: "
     f"{CELLS} fish and 0 sharks are placed"),
    (lambda: kelvane.run(1, 3, fish_percent=99, shark_percent=2),
     "fish_percent 99 and shark_percent 2 ask for 5132 fish and 103 sharks on 5184 cells: "
     "5132 fish and 52 sharks are placed"),
    (lambda: kelvane.sweep(1, 3, fish_percent=[50, 97, 99], shark_percent=[3, 4]),
     "fish_percent 97 and shark_percent 4 ask for 5028 fish and 207 sharks on 5184 cells: "
     "5028 fish and 156 sharks are placed (2 more of the 6 percentage pairs also place fewer "
     "than asked)"),
]


@pytest.mark.parametrize("call, message", OVER_ASKING)
def test_over_asking_percentages_warn_with_the_numbers_placed(call, message):
    with pytest.warns(UserWarning) as caught:
        call()
    assert [str(w.message) for w in caught] == [message]


def test_a_placement_after_a_change_warns_too():
    ocean = kelvane.Ocean(1)
    ocean.set(fish_percent=100)
    with pytest.warns(UserWarning, match="fish_percent 100 and shark_percent 3"):
        ocean.place()
    assert (ocean.fish_count, ocean.shark_count) == (CELLS, 0)


def test_the_warning_can_be_made_an_error_before_anything_runs():
    with warnings.catch_warnings():
        warnings.simplefilter("error", UserWarning)
        with pytest.raises(UserWarning):
            kelvane.sweep(1, 10**6, runs=10, fish_percent=100)


# ---- Limits ---------------------------------------------------------------------------

@pytest.mark.parametrize("call, size", [
    (lambda: kelvane.sweep(1, 2**31 - 1, runs=2), "2 runs of up to 2147483647 chronons"),
    (lambda: kelvane.sweep(1, 10**7, runs=1000, fish_breed=range(2, 10)),
     "8000 runs of up to 10000000 chronons"),
    (lambda: kelvane.run(1, 2**31 - 1, stop_at_extinction=False),
     "1 run of up to 2147483647 chronons"),
])
def test_a_table_too_big_for_memory_is_refused_before_it_starts(call, size):
    with pytest.raises(ValueError) as raised:
        call()
    text = str(raised.value)
    assert text.startswith("the table would take up to ") and size in text
    assert "GB" in text and "kelvane-batch" in text and "-o sweep.csv" in text


def test_the_memory_guard_counts_the_address_space_limit():
    # Under `ulimit -v` of 1 GB a 1.1 GB table fits the machine but not the process: refused
    # before it starts, instead of numpy's MemoryError after the computation.
    script = (
        "import resource, kelvane\n"
        "resource.setrlimit(resource.RLIMIT_AS, (10**9, resource.RLIM_INFINITY))\n"
        "try:\n"
        "    kelvane.sweep(1, 10**6, runs=20, stop_at_extinction=False)\n"
        "except ValueError as refused:\n"
        "    print(refused)\n")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env=os.environ.copy(), timeout=120)
    assert done.returncode == 0, done.stderr
    assert "(20 runs of up to 1000000 chronons) and this process may take" in done.stdout
    assert "more under its limit (ulimit -v)" in done.stdout


@pytest.mark.parametrize("make, seed_of, again", [
    (lambda: kelvane.run(None, 50), lambda t: t.seed, lambda s: kelvane.run(s, 50)),
    (lambda: kelvane.sweep(None, 50, runs=2), lambda t: t.base_seed,
     lambda s: kelvane.sweep(s, 50, runs=2)),
    (lambda: kelvane.Ocean(None), lambda o: o.seed, lambda s: kelvane.Ocean(s)),
], ids=["run", "sweep", "Ocean"])
def test_seed_none_draws_a_seed_that_is_on_record(make, seed_of, again):
    first, second = make(), make()
    assert seed_of(first) != seed_of(second)  # equal once in 2**32 draws
    repeated = again(seed_of(first))
    if isinstance(first, kelvane.Ocean):
        assert np.array_equal(repeated.fish_ages, first.fish_ages)
    else:
        assert repeated == first
