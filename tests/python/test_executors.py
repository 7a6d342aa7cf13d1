"""Sweeps on a concurrent.futures executor (a dask.distributed cluster of two worker
processes, a process pool) give the local sweep's table and statistics, show progress,
stop at their stop token, and survive a worker killed mid-sweep."""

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
