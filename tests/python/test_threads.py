"""Sweeps and a stepping ocean leave the interpreter to other threads and stop at Ctrl-C;
an ocean is not used by two threads at once."""

import copy
import os
import pickle
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import kelvane

# Enough work that a sweep lasts long after it has started (runs never end by themselves
# with no stop, and each takes minutes), with a table that would still fit in memory.
ENDLESS_SWEEP = "kelvane.sweep(1, 3 * 10**6, runs=2, threads=2, stop_at_extinction=False)"


def ticks_in_the_middle_half(action):
    """How often a second Python thread ran (once a millisecond at most) in the middle half
    of action's time. With the interpreter lock held for the whole action it could run only
    at its edges."""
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
        action()
        end = time.perf_counter()
    finally:
        stop.set()
        thread.join()
    quarter = (end - start) / 4
    return sum(start + quarter < t < end - quarter for t in ticks)


def test_python_threads_run_while_a_sweep_computes():
    assert ticks_in_the_middle_half(
        lambda: kelvane.sweep(1, 3000, runs=4, threads=2, stop_at_extinction=False)) > 0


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
    # The signal comes from outside the interpreter, as Ctrl-C does.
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


def test_python_threads_run_while_an_ocean_steps():
    ocean = kelvane.Ocean(1)
    ticks = ticks_in_the_middle_half(lambda: ocean.step(20000))
    # Held for the whole call, the lock let the ticker run twice when this was written,
    # against hundreds of times since.
    assert ticks >= 10, f"{ticks} ticks in the middle half of the stepping"
    assert ocean.chronon == 20001


def wait_until_stepping(ocean):
    """Whether the ocean refused this thread within a minute: a step in another thread is
    under way."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            ocean.chronon
        except RuntimeError:
            return True
        time.sleep(0.001)
    return False


def step_until_interrupted(ocean, probe):
    """Steps the ocean in this (the main) thread while another thread waits until the
    ocean refuses it, then calls probe(ocean) there and ends the stepping with SIGINT, as
    Ctrl-C would. Returns what the probe raised or returned."""
    outcome = {}

    def prober():
        wait_until_stepping(ocean)
        try:
            outcome["returned"] = probe(ocean)
        except Exception as error:  # the refusal under test
            outcome["raised"] = error
        os.kill(os.getpid(), signal.SIGINT)

    thread = threading.Thread(target=prober)
    thread.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            ocean.step(2**31 - 1)
    finally:
        thread.join()
    return outcome


PROBES = {
    "step": lambda ocean: ocean.step(),
    "set": lambda ocean: ocean.set(fish_breed=3),
    "place": lambda ocean: ocean.place(seed=2),
    "read a layer": lambda ocean: ocean.fish_ages,
    "read a count": lambda ocean: ocean.fish_count,
    "copy": copy.deepcopy,
    "pickle": pickle.dumps,
    "picture": lambda ocean: ocean._repr_png_(),
}


@pytest.mark.parametrize("probe", PROBES.values(), ids=PROBES.keys())
def test_an_ocean_refuses_other_threads_while_it_steps(probe):
    ocean = kelvane.Ocean(5)
    outcome = step_until_interrupted(ocean, probe)
    assert isinstance(outcome.get("raised"), RuntimeError), outcome
    assert "stepping in another thread" in str(outcome["raised"])
    # Interrupted between two chronons, whole and usable, with nothing of the probe done.
    reached = ocean.chronon
    assert reached > 1 and ocean.fish_breed == 6 and ocean.seed == 5
    twin = copy.deepcopy(ocean)
    ocean.step(3)
    twin.step(3)
    assert ocean.chronon == twin.chronon == reached + 3
    assert (ocean.fish_count, ocean.shark_count) == (twin.fish_count, twin.shark_count)


def test_cancel_ends_a_step_in_another_thread_at_a_whole_chronon():
    ocean = kelvane.Ocean(9, fish_breed=4)
    stepper = threading.Thread(target=ocean.step, args=(2**31 - 1,))
    stepper.start()
    assert wait_until_stepping(ocean)
    time.sleep(0.05)
    ocean.cancel()
    stepper.join(timeout=60)
    assert not stepper.is_alive()
    # The same world as an ocean stepped straight to that chronon, and it steps on.
    reached = ocean.chronon
    straight = kelvane.Ocean(9, fish_breed=4)
    straight.step(reached - 1)
    assert np.array_equal(ocean.fish_ages, straight.fish_ages)
    assert np.array_equal(ocean.fasting_counters, straight.fasting_counters)
    ocean.step(2)
    assert ocean.chronon == reached + 2


def test_cancel_without_a_step_under_way_leaves_the_next_step_whole():
    ocean = kelvane.Ocean(9)
    ocean.cancel()
    ocean.step(5)
    assert ocean.chronon == 6


def test_a_stop_token_set_from_another_thread_ends_a_sweep():
    stop = threading.Event()
    threading.Timer(0.3, stop.set).start()
    with pytest.raises(kelvane.Cancelled, match="stopped by its stop token after 0 of 2 runs"):
        eval(ENDLESS_SWEEP.replace("threads=2", "threads=2, stop=stop"))
    assert len(kelvane.sweep(1, 10, runs=3)) == 30  # nothing left running or locked


# A daemon thread is not waited for: it must still not be ended inside the module's code
# (that aborts the process); whether its sweep gets to say so before the end is open.
@pytest.mark.parametrize("daemon", [False, True])
def test_the_interpreter_exits_while_a_step_or_sweep_runs_in_the_background(daemon):
    script = (
        "import threading, kelvane\n"
        "ocean = kelvane.Ocean(1)\n"
        f"threading.Thread(target=ocean.step, args=(2**31 - 1,), daemon={daemon}).start()\n"
        "def sweep():\n"
        "    try:\n"
        f"        {ENDLESS_SWEEP}\n"
        "    except kelvane.Cancelled:\n"
        "        print('sweep stopped', flush=True)\n"
        f"threading.Thread(target=sweep, daemon={daemon}).start()\n"
        "while True:\n"
        "    try:\n"
        "        ocean.chronon\n"
        "    except RuntimeError:\n"
        "        break\n"
        "print('leaving', flush=True)\n"
    )
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env=os.environ.copy(), timeout=120)
    assert done.returncode == 0, done.stderr
    if daemon:  # ended by the exit wherever it was, even within a print
        assert done.stdout.startswith("leaving\n")
        assert "leaving\nsweep stopped\n".startswith(done.stdout)
    else:
        assert done.stdout == "leaving\nsweep stopped\n"
