"""Sweeps on a concurrent.futures executor (a dask.distributed cluster of two worker
processes, a process pool) give the local sweep's table, statistics and records, hand on
each run's table in run order, show progress, stop at their stop token, and survive a
worker killed mid-sweep."""

import concurrent.futures
import os
import signal
import threading

import pytest

import kelvane

# Small, but cut into many tasks (one run each): 12 runs of 300 chronons.
SWEEP = dict(seed=77, chronons=300, runs=3, fish_breed=[3, 6], shark_breed=[8, 12],
             stop_at_extinction=False)


@pytest.fixture(scope="module")
def local():
    return kelvane.sweep(**SWEEP)


@pytest.fixture(scope="module")
def cluster():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None, silence_logs=50) as cluster, \
            distributed.Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def process_pool():
    with concurrent.futures.ProcessPoolExecutor(max_workers=2) as pool:
        yield pool


def same_sweep(table, local):
    assert type(table) is type(local) and table == local
    assert list(table.seeds) == list(local.seeds) and table.base_seed == local.base_seed
    assert table.summary() == local.summary()
    theirs, ours = kelvane.stats(table), kelvane.stats(local)
    assert list(theirs) == list(ours)
    for name in ours:
        assert theirs[name].tobytes() == ours[name].tobytes(), name


@pytest.mark.parametrize("executor", ["cluster", "process_pool"])
def test_an_executors_sweep_equals_the_local_one(executor, request, local):
    finished = []
    with request.getfixturevalue(executor).get_executor() if executor == "cluster" else \
            _as_is(request.getfixturevalue(executor)) as ex:
        table = kelvane.sweep(**SWEEP, executor=ex,
                              progress=lambda done, runs: finished.append((done, runs)))
    same_sweep(table, local)
    assert finished[-1] == (12, 12) and finished == sorted(finished)


class _as_is:
    """An executor used in a `with` without being shut down at its end (a fixture's)."""

    def __init__(self, executor):
        self.executor = executor

    def __enter__(self):
        return self.executor

    def __exit__(self, *_):
        return False


def test_a_worker_killed_mid_sweep_has_its_runs_run_again(cluster):
    longer = {**SWEEP, "chronons": 2000}  # long enough to kill a worker in the middle
    local = kelvane.sweep(**longer)
    pids = list(cluster.run(os.getpid).values())
    killed = []

    def kill_one(done, runs):
        if done >= 2 and not killed:
            os.kill(pids[0], signal.SIGKILL)
            killed.append(done)

    with cluster.get_executor() as ex:
        table = kelvane.sweep(**longer, executor=ex, progress=kill_one)
    assert killed and killed[0] < 12
    same_sweep(table, local)


def test_a_stop_token_ends_a_sweep_on_an_executor_or_local_threads(process_pool):
    stop = threading.Event()
    stop.set()
    for where in [{}, {"executor": process_pool}]:
        with pytest.raises(kelvane.Cancelled, match=r"stopped by its stop token after \d+ of 12"):
            kelvane.sweep(**SWEEP, stop=stop, **where)


@pytest.mark.parametrize("argument, value, message", [
    ("executor", 4, "executor must be None or a concurrent.futures.Executor"),
    ("stop", True, "stop must be None or an object with is_set()"),
])
def test_a_wrong_executor_or_stop_token_is_refused(argument, value, message):
    with pytest.raises(TypeError, match=message):
        kelvane.sweep(1, 10, **{argument: value})


def test_a_failing_task_fails_the_sweep_with_its_error(monkeypatch):
    def broken(*_):
        raise OSError("disk gone")

    monkeypatch.setattr(kelvane._kelvane, "_sweep_part", broken)
    with concurrent.futures.ThreadPoolExecutor(1) as ex:
        with pytest.raises(OSError, match="disk gone"):
            kelvane.sweep(**SWEEP, executor=ex)


def old_fish(ocean):
    """A record function of module level, as a process pool can pickle it."""
    return {"old_fish": int((ocean.fish_ages > 3).sum()), "density": ocean.fish_count / 72 ** 2}


@pytest.fixture(scope="module")
def local_records():
    return kelvane.sweep(**SWEEP, record=old_fish, record_every=50)


@pytest.mark.parametrize("executor", ["cluster", "process_pool", "threads"])
def test_an_executors_records_and_run_tables_equal_the_local_ones(executor, request,
                                                                  local_records):
    handed = []
    if executor == "cluster":
        ex = request.getfixturevalue("cluster").get_executor()
    elif executor == "process_pool":
        ex = request.getfixturevalue("process_pool")
    else:
        ex = concurrent.futures.ThreadPoolExecutor(2)
    table = kelvane.sweep(**SWEEP, executor=ex, record=old_fish, record_every=50,
                          on_run=lambda run, t: handed.append((run, t)))
    assert table == local_records and table.records() == local_records.records()
    assert table.records().columns[-3:] == ("chronon", "old_fish", "density")
    assert [run for run, _ in handed] == list(range(1, 13))
    for run, t in handed:
        assert type(t) is kelvane.RunTable and t.seed == local_records.seeds[run - 1]
        assert t.chronon.tolist() == local_records.chronon[local_records.run == run].tolist()
        assert t == kelvane.run(t.seed, 300, stop_at_extinction=False, **t.settings)
        records = local_records.records()
        assert t.records() == records[records.run == run]


def test_a_dask_executor_takes_a_lambda_as_record_function(cluster, local_records):
    with cluster.get_executor() as ex:
        table = kelvane.sweep(**SWEEP, executor=ex, record_every=50,
                              record=lambda ocean: {"sharks_seen": ocean.shark_count})
    assert table.records().sharks_seen.tolist() == \
        [int(local_records.sharks[(local_records.run == r) & (local_records.chronon == c)][0])
         for r, c in zip(table.records().run, table.records().chronon)]


def test_an_exception_of_on_run_ends_the_sweep_with_it(process_pool):
    handed = []

    def failing(run, table):
        handed.append(run)
        if run == 3:
            raise RuntimeError("no room for run 3")

    for where in [{}, {"executor": process_pool}]:
        handed.clear()
        with pytest.raises(RuntimeError, match="no room for run 3"):
            kelvane.sweep(**SWEEP, on_run=failing, **where)
        assert handed == [1, 2, 3]


def test_a_process_pool_whose_worker_is_killed_mid_sweep_runs_its_runs_again():
    longer = {**SWEEP, "chronons": 2000}  # long enough to kill a worker in the middle
    local = kelvane.sweep(**longer, record=old_fish, record_every=100)
    killed = []
    with concurrent.futures.ProcessPoolExecutor(max_workers=2) as pool:
        def kill_one(done, runs):
            if not killed and pool._processes:
                os.kill(next(iter(pool._processes)), signal.SIGKILL)
                killed.append(done)

        table = kelvane.sweep(**longer, executor=pool, progress=kill_one, record=old_fish,
                              record_every=100)
    assert killed and killed[0] < 12
    same_sweep(table, local)
    assert table.records() == local.records()


@pytest.mark.parametrize("executor", ["cluster", "process_pool"])
@pytest.mark.parametrize("measures", [dict(measure="all", measure_every=100),
                                      dict(measure="interface")])
def test_an_executors_measures_equal_the_local_ones(executor, measures, request):
    local = kelvane.sweep(**SWEEP, **measures).measures()
    if executor == "cluster":
        with request.getfixturevalue("cluster").get_executor() as ex:
            table = kelvane.sweep(**SWEEP, **measures, executor=ex)
    else:
        table = kelvane.sweep(**SWEEP, **measures, executor=request.getfixturevalue(executor))
    theirs = table.measures()
    assert list(theirs) == list(local) and len(theirs) == len(local) > 12
    for name in local:
        assert theirs[name].tobytes() == local[name].tobytes(), name
