"""Sweeps on a concurrent.futures executor: kelvane.sweep(..., executor=ex).

The sweep is cut into parts of consecutive runs; each part is one task, which makes the
same plan again from the sweep's arguments (its seed already drawn) and computes its runs
alone. The parts' rows come back in run order whichever task ends first, so the table
equals the local sweep's. A task lost with its worker is the executor's to run again:
dask.distributed does so by itself; a ProcessPoolExecutor whose process was killed fails
the sweep with its BrokenProcessPool.
"""

import concurrent.futures

# How many parts a sweep is cut into at most: enough to spread over the workers of a
# cluster and to show progress, few enough that a task's overhead (milliseconds) stays
# small beside its runs.
PARTS = 200

# How often the waiting thread shows progress and looks at the stop token, in seconds.
PAUSE = 0.05


class Stopped(Exception):
    """The sweep's stop token was set after `finished` runs."""

    def __init__(self, finished):
        super().__init__(finished)
        self.finished = finished


def run_part(arguments, first, count):
    """An executor's task: runs first .. first + count - 1 of the sweep of `arguments`."""
    from kelvane import _kelvane  # imported in the worker, not pickled with the task

    return _kelvane._sweep_part(arguments, first, count)


def run_on(executor, arguments, run_count, show, stop_asked):
    """Every run's rows, in run order, computed as tasks on `executor`; show(runs finished)
    as tasks end, and Stopped once stop_asked() says so. Tasks not yet begun are cancelled
    when the sweep ends early (a task under way finishes on its worker)."""
    size = max(1, -(-run_count // PARTS))
    futures = {}
    try:
        for first in range(1, run_count + 1, size):
            count = min(size, run_count + 1 - first)
            futures[executor.submit(run_part, arguments, first, count)] = count
        pending = set(futures)
        finished = 0
        while pending:
            done, pending = concurrent.futures.wait(
                pending, timeout=PAUSE, return_when=concurrent.futures.FIRST_COMPLETED)
            for future in done:
                future.result()  # a task's exception ends the sweep at once
                finished += futures[future]
            if stop_asked():
                raise Stopped(finished)
            show(finished)
        return [run for future in futures for run in future.result()]
    except BaseException:
        for future in futures:
            future.cancel()
        raise
