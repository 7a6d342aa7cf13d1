"""Sweeps on a concurrent.futures executor: kelvane.sweep(..., executor=ex).

The sweep is cut into parts of consecutive runs; each part is one task, which makes the
same plan again from the sweep's arguments (its seed already drawn) and computes its runs
alone, with the record function if there is one. The parts are handed on in run order
whichever task ends first, so the table equals the local sweep's, and a run's table reaches
on_run as soon as it and every run before it are done.

A task lost with its worker is run again: dask.distributed does so by itself; a
ProcessPoolExecutor whose process died breaks for good (concurrent.futures' rule), so the
sweep computes the parts not yet done on a fresh pool of the same size and kind, which it
shuts down at its end. The pool given stays broken for whatever else it was meant to do.
"""

import concurrent.futures
import concurrent.futures.process
import pickle

# How many parts a sweep is cut into at most: enough to spread over the workers of a
# cluster and to show progress, few enough that a task's overhead (milliseconds) stays
# small beside its runs.
PARTS = 200

# How often the waiting thread shows progress and looks at the stop token, in seconds.
PAUSE = 0.05

# How many fresh process pools a sweep starts after its pool broke before it gives up with
# the pool's error: a part that kills its process every time (a record function that
# crashes the interpreter, memory running out) must not be run again for ever.
FRESH_POOLS = 3


class Stopped(Exception):
    """The sweep's stop token was set after `finished` runs."""

    def __init__(self, finished):
        super().__init__(finished)
        self.finished = finished


def run_part(arguments, first, count, record=None, record_every=None):
    """An executor's task: runs first .. first + count - 1 of the sweep of `arguments`."""
    from kelvane import _kelvane  # imported in the worker, not pickled with the task

    return _kelvane._sweep_part(arguments, first, count, record, record_every)


def check_picklable(executor, record):
    """TypeError, before any task, unless `record` can be sent to the executor's workers
    the way the executor sends it: threads need no pickling, a process pool pickles with
    pickle, dask.distributed (and other executors) with cloudpickle where it is installed,
    which also takes lambdas and functions defined in a notebook."""
    if isinstance(executor, concurrent.futures.ThreadPoolExecutor):
        return
    pickler = pickle
    if not isinstance(executor, concurrent.futures.ProcessPoolExecutor):
        try:
            import cloudpickle as pickler
        except ImportError:
            pass
    try:
        pickler.dumps(record)
    except Exception as error:
        raise TypeError(
            f"record must be picklable to go to the workers of a "
            f"{type(executor).__name__}, and {record!r} is not ({error}): define it with "
            f"def at the top level of a module the workers can import") from error


def fresh_pool(broken, started, error):
    """A process pool like `broken` (a ProcessPoolExecutor that broke), added to `started`;
    `error` raised again once FRESH_POOLS were started."""
    if not isinstance(broken, concurrent.futures.ProcessPoolExecutor) or \
            len(started) >= FRESH_POOLS:
        raise error
    pool = concurrent.futures.ProcessPoolExecutor(
        max_workers=broken._max_workers, mp_context=broken._mp_context,
        initializer=broken._initializer, initargs=broken._initargs)
    started.append(pool)
    return pool


def run_on(executor, arguments, run_count, record, record_every, receive, show, stop_asked):
    """Computes every run as tasks on `executor` and hands each part's result to
    receive(part) in run order; show(runs finished) as tasks end, and Stopped once
    stop_asked() says so. Tasks not yet begun are cancelled when the sweep ends early (a
    task under way finishes on its worker)."""
    size = max(1, -(-run_count // PARTS))
    parts = [(first, min(size, run_count + 1 - first)) for first in range(1, run_count + 1, size)]
    started = []  # fresh pools after a broken one
    futures = {}

    def submit(on, index):
        first, count = parts[index]
        futures[index] = on.submit(run_part, arguments, first, count, record, record_every)

    try:
        on = executor
        for index in range(len(parts)):
            submit(on, index)
        waiting = set(range(len(parts)))  # parts whose results have not come
        results = {}
        handed = 0  # parts handed to receive, all those before `handed`
        finished = 0
        while handed < len(parts):
            done, _ = concurrent.futures.wait(
                [futures[index] for index in waiting], timeout=PAUSE,
                return_when=concurrent.futures.FIRST_COMPLETED)
            broken = None
            for index in sorted(waiting):
                if futures[index] in done:
                    try:
                        results[index] = futures[index].result()
                    except concurrent.futures.process.BrokenProcessPool as error:
                        broken = error
                        continue
                    waiting.discard(index)
                    finished += parts[index][1]
            if broken is not None:
                # Every task of a broken pool fails: all parts still waiting go again.
                on = fresh_pool(on, started, broken)
                for index in sorted(waiting):
                    submit(on, index)
            while handed in results:
                receive(results.pop(handed))
                handed += 1
            if stop_asked():
                raise Stopped(finished)
            show(finished)
    except BaseException:
        for future in futures.values():
            future.cancel()
        raise
    finally:
        for pool in started:
            pool.shutdown(wait=False, cancel_futures=True)
