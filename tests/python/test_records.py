"""Measures of one's own in runs and sweeps (record=, record_every=) and each run's table
handed on in run order while a sweep goes on (on_run=), on local threads; on executors
in test_executors."""

import concurrent.futures

import pytest

import kelvane

# 16 runs of up to 120 chronons, many ending early, when fish fill the field.
SWEEP = dict(seed=31, chronons=120, runs=2, fish_percent=[2, 50], shark_percent=[3, 45],
             fish_breed=[3, 6], threads=2)


def old_fish(ocean):
    """A record function of module level, as a process pool can pickle it."""
    return {"old_fish": int((ocean.fish_ages > 3).sum()), "sharks": ocean.shark_count,
            "density": ocean.fish_count / 72 ** 2}


def looped(seed, chronons, every, **settings):
    """What a Python loop around Ocean.step records of the run kelvane.run(seed, chronons)
    makes: the chronons and old_fish's rows, at chronon 1, every every-th and the last."""
    last = kelvane.run(seed, chronons, **settings).chronon[-1]
    ocean = kelvane.Ocean(seed, **settings)
    rows = []
    for chronon in sorted({*range(1, last + 1, every), last}):
        ocean.step(chronon - ocean.chronon)
        rows.append((chronon, old_fish(ocean)))
    return rows


def rows_of(records):
    return [(c, {"old_fish": o, "sharks": s, "density": d}) for c, o, s, d in
            zip(records.chronon.tolist(), records.old_fish.tolist(), records.sharks.tolist(),
                records.density.tolist())]


@pytest.mark.parametrize("chronons, every, settings", [
    (50, 20, {}),                                    # 1, 21, 41 and the last, 50
    (41, 20, {}),                                    # the last is an every-th one
    (30, 1, {"fish_breed": 4}),
    (120, 7, {"fish_percent": 2, "shark_percent": 3}),  # fish fill the field at 65
    (120, 2, {"fish_percent": 5, "shark_percent": 60}),  # fish die out at 3
])
def test_a_runs_records_are_what_a_loop_around_step_records(chronons, every, settings):
    table = kelvane.run(9, chronons, record=old_fish, record_every=every, **settings)
    records = table.records()
    assert records.columns == ("run", "seed", "fish_percent", "shark_percent", "fish_breed",
                               "shark_breed", "fasting", "variant2", "chronon", "old_fish",
                               "sharks", "density")
    assert rows_of(records) == looped(9, chronons, every, **settings)
    assert set(records.seed) == {9} and set(records.run) == {1}
    assert records.old_fish.dtype.kind == "i" and records.density.dtype.kind == "f"


def test_records_are_taken_at_the_chronons_the_measures_are():
    table = kelvane.sweep(**SWEEP, measure="interface", measure_every=25, record=old_fish,
                          record_every=25)
    measures, records = table.measures(), table.records()
    for column in ["run", "seed", "fish_percent", "shark_percent", "fish_breed", "chronon"]:
        assert records[column].tolist() == measures[column].tolist(), column
    assert records.sharks.tolist() == measures.sharks.tolist()


@pytest.fixture(scope="module")
def local():
    return kelvane.sweep(**SWEEP, record=old_fish, record_every=10)


def test_a_sweeps_records_are_each_runs_records_whatever_the_threads(local):
    assert kelvane.sweep(**{**SWEEP, "threads": 1}, record=old_fish,
                         record_every=10).records() == local.records()
    records = local.records()
    for run, seed in enumerate(local.seeds, start=1):
        mine = records[records.run == run]
        settings = {name: int(local[name][local.run == run][0])
                    for name in ["fish_percent", "shark_percent", "fish_breed"]}
        alone = kelvane.run(int(seed), 120, record=old_fish, record_every=10, **settings)
        assert rows_of(mine) == rows_of(alone.records()), run
        assert set(mine.seed) == {seed}


def test_the_record_function_gets_a_copy_of_the_runs_ocean(local):
    seen = []

    def meddling(ocean):
        seen.append((ocean.seed, ocean.chronon))
        ocean.step(3)
        ocean.set(fish_breed=2)
        return {"chronon_seen": ocean.chronon}

    table = kelvane.sweep(**SWEEP, record=meddling, record_every=10)
    assert table == local  # the runs went on as without it
    records = table.records()
    assert (records.chronon_seen == records.chronon + 3).all()
    assert sorted(seen) == sorted(zip(records.seed.tolist(), records.chronon.tolist()))


def test_an_ocean_the_record_function_keeps_stays_as_it_was_given():
    kept = []

    def keeping(ocean):
        kept.append(ocean)
        return {"fish_seen": ocean.fish_count}

    records = kelvane.sweep(**SWEEP, record=keeping, record_every=40).records()
    # Kept from two worker threads, so in no particular order.
    assert sorted((o.seed, o.chronon, o.fish_count) for o in kept) == \
        sorted(zip(records.seed.tolist(), records.chronon.tolist(), records.fish_seen.tolist()))


@pytest.mark.parametrize("arguments, error, message", [
    (dict(record=5), TypeError, "record must be a function of the ocean, not int"),
    (dict(record_every=5), TypeError, r"sweep\(record_every=...\) goes with record"),
    (dict(record=old_fish, record_every=0), ValueError, "record_every"),
    (dict(record=lambda ocean: [1]), TypeError, "record must return a mapping"),
    (dict(record=lambda ocean: {3: 1}), TypeError, "record must return names that are str, "
                                                   "not 3"),
    (dict(record=lambda ocean: {"x": 1} if ocean.chronon < 10 else {"y": 1}), ValueError,
     r"other names in run 1 at chronon 10 than in run 1 at chronon 1: \['y'\] instead of "
     r"\['x'\]"),
    (dict(record=lambda ocean: {"fish_breed": 1}), ValueError,
     "the name 'fish_breed', a column the table has already"),
    (dict(record=lambda ocean: {"x": 1 / 0}), ZeroDivisionError, "division by zero"),
    (dict(on_run="print"), TypeError, r"on_run must be None or a function of \(run, table\)"),
])
def test_a_bad_record_or_on_run_is_refused_by_name(arguments, error, message):
    with pytest.raises(error, match=message):
        kelvane.sweep(31, 20, runs=3, **arguments)


def test_on_run_gets_each_runs_table_in_run_order_on_local_threads(local):
    handed = []
    kelvane.sweep(**{**SWEEP, "threads": 3}, record=old_fish, record_every=10,
                  on_run=lambda run, table: handed.append((run, table)))
    assert [run for run, _ in handed] == list(range(1, 17))
    records = local.records()
    for run, table in handed:
        assert type(table) is kelvane.RunTable and table.seed == local.seeds[run - 1]
        assert table == kelvane.run(table.seed, 120, **table.settings)
        assert table.chronon.tolist() == local.chronon[local.run == run].tolist()
        assert table.records() == records[records.run == run]


class CountingPool(concurrent.futures.ProcessPoolExecutor):
    """A process pool that counts the tasks given to it."""

    submitted = 0

    def submit(self, *arguments, **keywords):
        CountingPool.submitted += 1
        return super().submit(*arguments, **keywords)


@pytest.mark.parametrize("record", [
    lambda ocean: {"n": ocean.fish_count},
    (lambda: (lambda ocean: {"n": 1}))(),  # made inside a function
], ids=["lambda", "local function"])
def test_a_record_function_a_process_pool_cannot_pickle_is_refused_before_any_task(record):
    with CountingPool(max_workers=1) as pool:
        with pytest.raises(TypeError, match="record must be picklable to go to the workers of a "
                                            "CountingPool"):
            kelvane.sweep(**SWEEP, record=record, executor=pool)
    assert CountingPool.submitted == 0
