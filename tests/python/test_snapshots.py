"""Oceans read from the batch runner's snapshot files go on exactly as the runs did, and
oceans written to one read back the same; a file that cannot serve is refused naming it."""

import os
import stat
import threading

import numpy as np
import pytest

import kelvane


def snapshot_run(batch, path, *arguments):
    """Runs the batch runner with snapshots every 25th chronon into `path`; its table."""
    return batch(*arguments, "--snapshots", path, "--snapshot-every", 25, "-o", "-")


def steps_from(ocean, until):
    """(chronon, fish, sharks) of the ocean now and after each step up to chronon `until`."""
    rows = [(ocean.chronon, ocean.fish_count, ocean.shark_count)]
    while ocean.chronon < until:
        ocean.step()
        rows.append((ocean.chronon, ocean.fish_count, ocean.shark_count))
    return rows


@pytest.mark.parametrize("settings", [
    ("--seed", 12345, "--chronons", 300, "--no-stop"),
    ("--seed", 4, "--chronons", 400, "--fish-percent", 20, "--shark-percent", 2,
     "--shark-breed", 14, "--fasting", 2, "--variant2"),
])
def test_an_ocean_from_a_snapshot_gives_the_rest_of_its_run(batch, tmp_path, settings):
    header, rows = snapshot_run(batch, tmp_path / "run.h5", *settings)
    assert header == ("chronon", "fish", "sharks")
    last = rows[-1][0]
    for chronon in (1, 26, 1 + 25 * ((last - 1) // 25), last):
        ocean = kelvane.Ocean.from_snapshot(tmp_path / "run.h5", chronon=chronon)
        assert ocean.seed == settings[1]
        assert steps_from(ocean, last) == rows[chronon - 1:], chronon
    # Without a chronon: the run's last snapshot, taken at its last chronon.
    assert kelvane.Ocean.from_snapshot(str(tmp_path / "run.h5")).chronon == last


def test_a_run_of_a_sweep_is_chosen_by_its_number(batch, tmp_path):
    header, rows = snapshot_run(batch, tmp_path / "sweep.h5", "--seed", 3, "--fish-breed",
                                "3,6", "--runs", 2, "--chronons", 120, "--no-stop")
    run_at, chronon_at = header.index("run"), header.index("chronon")
    for run in (1, 4):
        theirs = [row for row in rows if row[run_at] == run]
        ocean = kelvane.Ocean.from_snapshot(tmp_path / "sweep.h5", run=run, chronon=51)
        assert ocean.fish_breed == theirs[0][header.index("fish_breed")]
        assert ocean.seed == theirs[0][header.index("seed")]
        assert steps_from(ocean, 120) == [row[chronon_at:] for row in theirs[50:]]
    with pytest.raises(ValueError, match=r"holds 4 runs \(1 to 4\): give run="):
        kelvane.Ocean.from_snapshot(tmp_path / "sweep.h5")
    with pytest.raises(ValueError, match=r"holds no run 5 \(its runs: 1 to 4\)"):
        kelvane.Ocean.from_snapshot(tmp_path / "sweep.h5", run=5)
    with pytest.raises(ValueError, match=r"no snapshot at chronon 50; its chronons: "
                                         r"1, 26, 51, \.\.\., 120 \(6 snapshots\)"):
        kelvane.Ocean.from_snapshot(tmp_path / "sweep.h5", run=1, chronon=50)


def test_an_ocean_written_to_a_snapshot_reads_back_and_goes_on_alike(tmp_path):
    h5py = pytest.importorskip("h5py")
    ocean = kelvane.Ocean(77, fish_breed=4, shark_breed=9, variant2=True)
    ocean.step(123)
    path = tmp_path / "ocean.h5"
    ocean.to_snapshot(path, run=6)
    with h5py.File(path) as f:
        group = f["run-6"]
        assert group.attrs["seed"] == 77 and group.attrs["fish_breed"] == 4
        assert list(group["chronon"][:]) == [124]
        assert np.count_nonzero(group["kind"][0] == 1) == ocean.fish_count
        assert np.count_nonzero(group["kind"][0] == 2) == ocean.shark_count
    back = kelvane.Ocean.from_snapshot(path)
    assert back.settings == ocean.settings and back.seed == ocean.seed
    assert steps_from(back, 400) == steps_from(ocean, 400)
    assert (back.fasting_counters == ocean.fasting_counters).all()
    assert os.listdir(tmp_path) == ["ocean.h5"]


def test_files_that_cannot_serve_are_refused_naming_them(tmp_path):
    (tmp_path / "table.csv").write_text("chronon,fish,sharks\n1,2,3\n")
    with pytest.raises(FileNotFoundError, match="missing.h5"):
        kelvane.Ocean.from_snapshot(tmp_path / "missing.h5")
    with pytest.raises(ValueError, match=r"table\.csv': not an HDF5 file"):
        kelvane.Ocean.from_snapshot(tmp_path / "table.csv")
    with pytest.raises(TypeError, match="chronon"):
        kelvane.Ocean.from_snapshot(tmp_path / "table.csv", chronons=3)


# to_snapshot writes as kelvane-batch writes its outputs: each case is one of the paths an
# output may name, what the call gives, and what must hold of the folder afterwards.
def test_a_snapshot_is_written_as_the_batch_runner_writes_its_outputs(tmp_path):
    ocean = kelvane.Ocean(5)
    ocean.step(3)

    def holds_the_ocean(path):
        back = kelvane.Ocean.from_snapshot(path)
        return (back.chronon == ocean.chronon and (back.fish_ages == ocean.fish_ages).all()
                and (back.shark_ages == ocean.shark_ages).all())

    # A link to a file: it stays a link, and its target is the snapshot.
    (tmp_path / "target.h5").write_bytes(b"old")
    os.symlink("target.h5", tmp_path / "link.h5")
    ocean.to_snapshot(tmp_path / "link.h5")
    assert os.path.islink(tmp_path / "link.h5")
    assert holds_the_ocean(tmp_path / "target.h5")

    # A replaced file keeps its permission bits.
    (tmp_path / "kept.h5").write_bytes(b"old")
    os.chmod(tmp_path / "kept.h5", 0o640)
    ocean.to_snapshot(tmp_path / "kept.h5")
    assert os.stat(tmp_path / "kept.h5").st_mode & 0o7777 == 0o640
    assert holds_the_ocean(tmp_path / "kept.h5")

    # A pipe is written directly, not replaced by a file.
    fifo = tmp_path / "pipe.h5"
    os.mkfifo(fifo)
    received = []
    reader = threading.Thread(target=lambda: received.append(fifo.read_bytes()))
    reader.start()
    ocean.to_snapshot(fifo)
    reader.join(timeout=60)
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode)
    (tmp_path / "piped.h5").write_bytes(received[0])
    assert holds_the_ocean(tmp_path / "piped.h5")

    # A folder that is not there: FileNotFoundError naming the path, nothing written.
    before = sorted(os.listdir(tmp_path))
    with pytest.raises(FileNotFoundError) as missing:
        ocean.to_snapshot(tmp_path / "nowhere" / "x.h5")
    assert missing.value.filename == str(tmp_path / "nowhere" / "x.h5")
    assert "incomplete" not in str(missing.value) and "partial" not in str(missing.value)
    with pytest.raises(IsADirectoryError):
        ocean.to_snapshot(tmp_path)
    assert sorted(os.listdir(tmp_path)) == before


def test_a_file_the_user_may_not_write_is_refused_and_kept(tmp_path):
    locked = tmp_path / "locked.h5"
    locked.write_bytes(b"kept")
    os.chmod(locked, 0o444)
    if os.geteuid() != 0:
        with pytest.raises(PermissionError):
            kelvane.Ocean(1).to_snapshot(locked)
    else:
        # The superuser may write any file: the call is made as an ordinary user.
        nobody = 65534
        os.chown(tmp_path, nobody, nobody)
        os.chown(locked, nobody, nobody)
        child = os.fork()
        if child == 0:
            code = 3
            try:
                os.setgid(nobody)
                os.setuid(nobody)
                kelvane.Ocean(1).to_snapshot(locked)
                code = 1
            except PermissionError:
                code = 0
            finally:
                os._exit(code)
        _, status = os.waitpid(child, 0)
        assert os.WEXITSTATUS(status) == 0, "1: written, 3: another error"
    assert locked.read_bytes() == b"kept"
    assert os.listdir(tmp_path) == ["locked.h5"]
