"""Sweeps leave the interpreter to other threads and stop at Ctrl-C."""

import os
import signal
import subprocess
import sys
import threading
import time

import pytest

import kelvane

# Enough work that a sweep lasts long after it has started (runs never end by themselves
# with no stop, and there are more of them than anyone waits for).
ENDLESS_SWEEP = "kelvane.sweep(1, 2**31 - 1, runs=10**6, threads=2, stop_at_extinction=False)"


def test_python_threads_run_while_a_sweep_computes():
    ticks = []
    stop = threading.Event()

    def ticker():
        while not stop.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.001)

    thread = threading.Thread(target=ticker)
    thread.start()
    try:
        while not ticks:
            time.sleep(0.001)
        start = time.perf_counter()
        kelvane.sweep(1, 3000, runs=4, threads=2, stop_at_extinction=False)
        end = time.perf_counter()
    finally:
        stop.set()
        thread.join()
    # With the lock held for the whole sweep the ticker could only tick at its edges; the
    # middle half of the sweep must have seen it.
    quarter = (end - start) / 4
    assert any(start + quarter < t < end - quarter for t in ticks)


def test_ctrl_c_stops_a_sweep_with_keyboard_interrupt():
    # A real SIGINT to a real interpreter, as Ctrl-C in a terminal or a notebook's
    # interrupt button sends it.
    script = (
        "import kelvane\n"
        # numpy loads lazily on first use; on a busy machine that alone can outlast the
        # pause below, and a signal during an import is not the sweep's to answer.
        "import numpy\n"
        "try:\n"
        "    print('started', flush=True)\n"
        f"    {ENDLESS_SWEEP}\n"
        "except KeyboardInterrupt:\n"
        "    print('interrupted', flush=True)\n"
        "    print(len(kelvane.sweep(1, 10, runs=3)), flush=True)\n"
    )
    process = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, env=os.environ.copy())
    try:
        assert process.stdout.readline() == "started\n"
        time.sleep(0.5)  # into the sweep
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=120)
    finally:
        process.kill()
        process.wait()
    assert process.returncode == 0, err
    # Stopped, and the next sweep works: nothing was left running or locked.
    assert out == "interrupted\n30\n"


def test_interrupted_stepping_leaves_the_ocean_at_a_chronon_it_reached():
    ocean = kelvane.Ocean(1, fish_percent=20)
    # Stepping holds the interpreter lock, so the signal comes from outside, as Ctrl-C does.
    sender = subprocess.Popen(["sh", "-c", f"sleep 0.3; kill -INT {os.getpid()}"])
    try:
        with pytest.raises(KeyboardInterrupt):
            ocean.step(2**31 - 1)
    finally:
        sender.wait()
    reached = ocean.chronon
    assert 1 < reached < 2**31
    ocean.step()
    assert ocean.chronon == reached + 1
