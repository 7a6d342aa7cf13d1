"""Every output of the batch runner is the same bytes for the same command: made again later
(under a clock days ahead), with another number of threads, after an interrupted sweep is
resumed, and when re-made in another folder from the config its data package records. Only
the descriptors' times ("created", "started", "ended") may differ."""

import json
import os
import shutil
import signal
import subprocess
import time

import pytest

BATCH = os.environ.get("KELVANE_BATCH", "")
SWEEP = ["--seed", "3", "--fish-breed", "3,6", "--shark-breed", "9", "--runs", "2", "--quiet"]
ONE_RUN = ["--seed", "3", "--chronons", "200", "--quiet", "--movie-every", "20"]
# Each set is one command's outputs (a command writes one plot; a movie draws one run).
OUTPUT_SETS = {
    "compressed_pdf_hdf5": ([*SWEEP, "--chronons", "200", "--snapshot-every", "50"], [("-o", "table.csv.gz"), ("--summary", "summary.csv.zst"),
                                    ("--stats", "stats.csv"), ("--plot", "plot.pdf"),
                                    ("--snapshots", "field.h5")]),
    "plain_svg": ([*SWEEP, "--chronons", "200"], [("-o", "table.csv"), ("--summary", "summary.csv"),
                          ("--plot", "plot.svg")]),
    "png_gif": (ONE_RUN, [("-o", "table.csv"), ("--plot", "plot.png"), ("--movie", "field.gif")]),
    "webm": (ONE_RUN, [("-o", "table.csv"), ("--movie", "field.webm")]),
}
TIMES = ("created", "started", "ended")


def run(*arguments, cwd=None, later=False):
    if not BATCH:
        pytest.skip("KELVANE_BATCH does not name the batch runner (ctest sets it)")
    command = [BATCH, *map(str, arguments)]
    if later:
        # A clock 1000 days ahead shows any date written into a file; without faketime the
        # test waits past the next second, which dates of whole seconds show as well.
        if shutil.which("faketime"):
            command = ["faketime", "-f", "+1000d", *command]
        else:
            time.sleep(1.1)
    done = subprocess.run(command, capture_output=True, cwd=cwd)
    assert done.returncode == 0, done.stderr.decode()


def named(folder, outputs):
    return [str(part) for flag, name in outputs for part in (flag, folder / name)]


def contents(folder, outputs):
    """The outputs' bytes by name; the descriptor's without its times."""
    files = {name: (folder / name).read_bytes() for _, name in outputs}
    with open(folder / (outputs[0][1] + ".datapackage.json"), encoding="utf-8") as file:
        package = json.load(file)
    for key in TIMES:
        package.pop(key, None)
        package["kelvane"].pop(key, None)
    files["datapackage"] = package
    return files


def assert_same(first, second):
    assert first.keys() == second.keys()
    for name in first:
        assert first[name] == second[name], f"{name} differs"


@pytest.mark.parametrize("options,outputs", list(OUTPUT_SETS.values()), ids=list(OUTPUT_SETS))
def test_the_same_command_gives_the_same_bytes_later_and_on_more_threads(tmp_path, options,
                                                                         outputs):
    first, later = tmp_path / "first", tmp_path / "later"
    first.mkdir()
    later.mkdir()
    run(*options, "--threads", "1", *named(first, outputs))
    run(*options, "--threads", "2", *named(later, outputs), later=True)
    assert_same(contents(first, outputs), contents(later, outputs))


def test_a_resumed_sweep_and_a_replayed_config_give_the_same_bytes(tmp_path):
    outputs = OUTPUT_SETS["compressed_pdf_hdf5"][1]
    sweep = [*SWEEP, "--shark-breed", "6:14:2", "--chronons", "300", "--no-stop",
             "--snapshot-every", "50", "--threads", "2"]
    sweep.remove("9")
    sweep.remove("--shark-breed")
    whole, cut, replay = (tmp_path / name for name in ("whole", "cut", "replay"))
    for folder in (whole, cut, replay):
        folder.mkdir()
    run(*sweep, *named(whole, outputs))
    expected = contents(whole, outputs)

    started = subprocess.Popen([BATCH, *sweep, *named(cut, outputs)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    done = cut / (outputs[0][1] + ".partial") / "done"
    for _ in range(400):  # until a run is kept, or the sweep is over
        if started.poll() is not None or (done.exists() and not done.read_text().startswith("0 ")):
            break
        time.sleep(0.05)
    started.send_signal(signal.SIGTERM)
    started.wait()
    run(*sweep, *named(cut, outputs), "--resume", later=True)
    assert_same(expected, contents(cut, outputs))

    # The package's config names the outputs relative to its folder: run in another one.
    config = expected["datapackage"]["kelvane"]["config"]
    (replay / "sweep.toml").write_text(config, encoding="utf-8")
    run("--config", "sweep.toml", "--quiet", cwd=replay, later=True)
    assert_same(expected, contents(replay, outputs))
