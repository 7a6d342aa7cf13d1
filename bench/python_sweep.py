#!/usr/bin/env python3
"""Times the Python module against kelvane-batch on the same machine.

    PYTHONPATH=build/python python3 bench/python_sweep.py [build/batch/kelvane-batch]

A 105-run sweep (7 fish breeding ages x 5 shark breeding ages x 3 replicates, 2000 chronons
each, no stop) from Python and from the batch runner, on one thread and on every core; then
what a Python loop of single steps costs against one step(count) call. Each figure is the
best of three.
"""

import os
import subprocess
import sys
import time

import kelvane

SEED, CHRONONS, RUNS = 42, 2000, 3
FISH_BREED, SHARK_BREED = range(2, 9), range(6, 15, 2)
BATCH_OPTIONS = ["--seed", str(SEED), "--chronons", str(CHRONONS), "--runs", str(RUNS),
                 "--fish-breed", "2:8", "--shark-breed", "6:14:2", "--no-stop", "--quiet",
                 "-o", os.devnull]


def best_of_three(action):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    batch = sys.argv[1] if len(sys.argv) > 1 else "build/batch/kelvane-batch"
    cores = len(os.sched_getaffinity(0))
    cycles = 7 * 5 * RUNS * CHRONONS
    print(f"105-run sweep, {cycles} cycles in all, {cores} cores")
    for threads in (1, cores):
        python = best_of_three(lambda: kelvane.sweep(
            SEED, CHRONONS, runs=RUNS, threads=threads, stop_at_extinction=False,
            fish_breed=FISH_BREED, shark_breed=SHARK_BREED))
        command = best_of_three(lambda: subprocess.run(
            [batch, *BATCH_OPTIONS, "--threads", str(threads)], check=True))
        print(f"  {threads} thread(s): kelvane.sweep {python:6.3f} s, "
              f"kelvane-batch {command:6.3f} s, ratio {python / command:4.2f}")

    table = kelvane.sweep(SEED, CHRONONS, runs=RUNS, stop_at_extinction=False,
                          fish_breed=FISH_BREED, shark_breed=SHARK_BREED)
    frame = best_of_three(table.to_pandas)
    print(f"  to_pandas of its {len(table)} rows: {frame * 1000:.1f} ms")

    steps = 2000
    def single_steps():
        ocean = kelvane.Ocean(SEED)
        for _ in range(steps):
            ocean.step()
            ocean.fish_count
    def one_call():
        kelvane.Ocean(SEED).step(steps)
    loop, call = best_of_three(single_steps), best_of_three(one_call)
    print(f"{steps} chronons of one ocean: a Python loop of step() {loop * 1e6 / steps:.1f} us "
          f"per chronon, one step({steps}) {call * 1e6 / steps:.1f} us per chronon")


if __name__ == "__main__":
    main()
