#!/usr/bin/env python3
"""Times the Python module against kelvane-batch on the same machine.

    PYTHONPATH=build/python python3 bench/python_sweep.py [KELVANE_BATCH] [REPEATS]

A 105-run sweep (7 fish breeding ages x 5 shark breeding ages x 3 replicates, 1000 chronons
each, no stop) from Python and from the batch runner (default build/batch/kelvane-batch),
on one thread and on every core; then what a Python loop of single steps costs against one
step(count) call. Each figure is the best of REPEATS (default 3), as wall-clock seconds and
as processor seconds of all threads: on a shared machine the second is the steadier.
"""

import os
import resource
import subprocess
import sys
import time

import kelvane

SEED, CHRONONS, RUNS = 42, 1000, 3
FISH_BREED, SHARK_BREED = range(2, 9), range(6, 15, 2)
BATCH_OPTIONS = ["--seed", str(SEED), "--chronons", str(CHRONONS), "--runs", str(RUNS),
                 "--fish-breed", "2:8", "--shark-breed", "6:14:2", "--no-stop", "--quiet",
                 "-o", os.devnull]


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def best_of(repeats, action, cpu_clock):
    """The smallest wall and processor times of `repeats` calls of action."""
    walls, cpus = [], []
    for _ in range(repeats):
        wall, cpu = time.perf_counter(), cpu_clock()
        action()
        walls.append(time.perf_counter() - wall)
        cpus.append(cpu_clock() - cpu)
    return min(walls), min(cpus)


def main():
    batch = sys.argv[1] if len(sys.argv) > 1 else "build/batch/kelvane-batch"
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    cores = len(os.sched_getaffinity(0))
    print(f"105-run sweep of {7 * 5 * RUNS * CHRONONS} chronons, {cores} cores, "
          f"best of {repeats}: wall s / cpu s")
    for threads in (1, cores):
        python = best_of(repeats, lambda: kelvane.sweep(
            SEED, CHRONONS, runs=RUNS, threads=threads, stop_at_extinction=False,
            fish_breed=FISH_BREED, shark_breed=SHARK_BREED), time.process_time)
        command = best_of(repeats, lambda: subprocess.run(
            [batch, *BATCH_OPTIONS, "--threads", str(threads)], check=True), children_cpu)
        print(f"  {threads} thread(s): kelvane.sweep {python[0]:6.2f} / {python[1]:6.2f}, "
              f"kelvane-batch {command[0]:6.2f} / {command[1]:6.2f}")

    table = kelvane.sweep(SEED, CHRONONS, runs=RUNS, stop_at_extinction=False,
                          fish_breed=FISH_BREED, shark_breed=SHARK_BREED)
    table.to_pandas()  # the first call imports pandas
    _, frame = best_of(repeats, table.to_pandas, time.process_time)
    print(f"  to_pandas of its {len(table)} rows: {frame * 1000:.1f} ms cpu")

    steps = 1000

    def single_steps():
        ocean = kelvane.Ocean(SEED)
        for _ in range(steps):
            ocean.step()
            ocean.fish_count

    def one_call():
        kelvane.Ocean(SEED).step(steps)

    _, loop = best_of(repeats, single_steps, time.process_time)
    _, call = best_of(repeats, one_call, time.process_time)
    print(f"{steps} chronons of one ocean, cpu per chronon: a Python loop of step() "
          f"{loop * 1e6 / steps:.1f} us, one step({steps}) {call * 1e6 / steps:.1f} us")


if __name__ == "__main__":
    main()
