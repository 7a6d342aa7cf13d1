"""The batch runner's outputs read back with the standard tools: compressed tables with
gzip, zstd and pandas, thinned tables, snapshots with h5py, movies with ImageMagick and
ffprobe, and the dry run's estimates."""

import io
import json
import os
import subprocess

import h5py
import numpy as np
import pandas as pd
import pytest

BATCH = os.environ.get("KELVANE_BATCH", "")
SWEEP = ["--seed", "42", "--fish-breed", "3,6", "--shark-breed", "9", "--runs", "2",
         "--quiet"]


def run(*arguments, check=True):
    if not BATCH:
        pytest.skip("KELVANE_BATCH does not name the batch runner (ctest sets it)")
    done = subprocess.run([BATCH, *map(str, arguments)], capture_output=True)
    if check:
        assert done.returncode == 0, done.stderr.decode()
    return done


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def test_compressed_tables_read_back_with_the_standard_tools(tmp_path):
    run(*SWEEP, "--chronons", "300", "-o", tmp_path / "plain.csv",
        "--summary", tmp_path / "plain-summary.csv")
    plain = read_bytes(tmp_path / "plain.csv")
    summary = read_bytes(tmp_path / "plain-summary.csv")
    for suffix, tool in ((".gz", ["gzip", "-dc"]), (".zst", ["zstd", "-dcq"])):
        table = tmp_path / ("sweep.csv" + suffix)
        summary_file = tmp_path / ("summary.csv" + suffix)
        run(*SWEEP, "--chronons", "300", "--threads", "2", "-o", table, "--summary", summary_file)
        assert subprocess.run([*tool, table], capture_output=True, check=True).stdout == plain
        assert subprocess.run([*tool, summary_file], capture_output=True,
                              check=True).stdout == summary
        assert os.path.getsize(table) < len(plain) / 3
        # pandas reads gzip itself and zstd with the zstandard module: every run's frame.
        frame = pd.read_csv(table)
        assert list(frame.columns)[:2] == ["run", "seed"] and len(frame) == plain.count(b"\n") - 1
        assert frame.equals(pd.read_csv(io.BytesIO(plain)))
        # One thread or two: the same compressed bytes.
        again = tmp_path / ("again.csv" + suffix)
        run(*SWEEP, "--chronons", "300", "--threads", "1", "-o", again)
        assert read_bytes(again) == read_bytes(table)
        # Compressed shards join into the bytes one machine writes.
        for shard in (1, 2):
            run(*SWEEP, "--chronons", "300", "--shard", f"{shard}/2",
                "-o", tmp_path / f"part-{shard}.csv{suffix}",
                "--summary", tmp_path / f"summary-{shard}.csv{suffix}")
        run(*SWEEP, "--chronons", "300", "--join", tmp_path / f"part-1.csv{suffix}",
            tmp_path / f"part-2.csv{suffix}", tmp_path / f"summary-2.csv{suffix}",
            tmp_path / f"summary-1.csv{suffix}", "-o", tmp_path / f"joined.csv{suffix}",
            "--summary", tmp_path / f"joined-summary.csv{suffix}")
        assert read_bytes(tmp_path / f"joined.csv{suffix}") == read_bytes(table)
        assert read_bytes(tmp_path / f"joined-summary.csv{suffix}") == read_bytes(summary_file)
        # A compressed table plots like a plain one.
        run("--from", table, "--summary", summary_file, "--plot", tmp_path / "from.svg")
        assert (tmp_path / "from.svg").stat().st_size > 0


@pytest.mark.parametrize("arguments, flag", [
    (["-o", "t.csv.xz"], "-o"),
    (["--summary", "s.csv.bz2"], "--summary"),
    (["--every", "0"], "--every"),
    (["--every", "-3"], "--every"),
    (["--every", "ten"], "--every"),
    (["--snapshot-every", "5"], "--snapshot-every"),
    (["--snapshots", "f.nc"], "--snapshots"),
    (["--snapshots", "f.h5", "--snapshot-every", "0"], "--snapshot-every"),
    (["--movie", "run.mp4"], "--movie"),
    (["--movie", "sweep.gif", "--fish-breed", "3,4"], "--movie"),
])
def test_bad_output_options_are_refused_before_any_run(tmp_path, arguments, flag):
    done = run("--seed", "1", "--chronons", "20", "-o", tmp_path / "t.csv",
               *[tmp_path / a if "." in a else a for a in arguments], check=False)
    assert done.returncode == 2
    lines = done.stderr.decode().strip().splitlines()
    assert len(lines) == 1 and flag in lines[0], lines
    assert os.listdir(tmp_path) == []


def test_every_thins_the_table_but_not_the_summary(tmp_path):
    run(*SWEEP, "--no-stop", "--chronons", "95", "-o", tmp_path / "all.csv",
        "--summary", tmp_path / "all-summary.csv")
    run(*SWEEP, "--no-stop", "--chronons", "95", "--every", "10", "-o", tmp_path / "thin.csv",
        "--summary", tmp_path / "thin-summary.csv")
    full = pd.read_csv(tmp_path / "all.csv")
    thin = pd.read_csv(tmp_path / "thin.csv")
    expected = [1, 11, 21, 31, 41, 51, 61, 71, 81, 91, 95]
    for _, rows in thin.groupby("run"):
        assert rows.chronon.tolist() == expected
    kept = full[full.chronon.isin(expected)].reset_index(drop=True)
    pd.testing.assert_frame_equal(thin, kept)
    assert read_bytes(tmp_path / "thin-summary.csv") == read_bytes(tmp_path / "all-summary.csv")


def test_snapshots_hold_the_cells_the_table_counts(tmp_path):
    run(*SWEEP, "--chronons", "300", "-o", tmp_path / "sweep.csv",
        "--snapshots", tmp_path / "field.h5",
        "--snapshot-every", "50")
    table = pd.read_csv(tmp_path / "sweep.csv")
    with h5py.File(tmp_path / "field.h5", "r") as snapshots:
        assert sorted(snapshots.keys()) == ["run-1", "run-2", "run-3", "run-4"]
        for name, group in snapshots.items():
            rows = table[table.run == group.attrs["run"]]
            assert group.attrs["seed"] == rows.seed.iloc[0]
            assert group.attrs["fish_breed"] == rows.fish_breed.iloc[0]
            chronons = group["chronon"][:]
            # Every 50th from 1, and the run's last chronon, wherever its run ended.
            assert chronons[0] == 1 and all(c % 50 == 1 for c in chronons[:-1])
            assert chronons[-1] == rows.chronon.max()
            assert group["kind"].shape == (len(chronons), 72, 72)
            assert group["kind"].chunks == (1, 72, 72) and group["kind"].compression == "gzip"
            for k, chronon in enumerate(chronons):
                row = rows[rows.chronon == chronon].iloc[0]
                assert np.count_nonzero(group["kind"][k] == 1) == row.fish
                assert np.count_nonzero(group["kind"][k] == 2) == row.sharks
            assert group["generator"].shape == (len(chronons), 625)


def test_a_movie_has_a_frame_every_kth_chronon(tmp_path):
    run("--seed", "7", "--chronons", "60", "--no-stop", "-o", tmp_path / "run.csv",
        "--movie", tmp_path / "run.gif", "--movie-every", "5")
    frames = subprocess.run(["identify", "-format", "%w %h\n", tmp_path / "run.gif"],
                            capture_output=True, check=True, text=True).stdout.split("\n")
    assert len([f for f in frames if f]) == 13  # 1, 6, ..., 56 and the last, 60
    run("--seed", "7", "--chronons", "60", "--no-stop", "-o", tmp_path / "run2.csv",
        "--movie", tmp_path / "run.webm", "--movie-every", "5")
    probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                            "stream=codec_name,nb_read_frames", "-of", "csv=p=0",
                            tmp_path / "run.webm"], capture_output=True, check=True, text=True)
    assert probe.stdout.strip() == "vp9,13"


def decoded_cells(movie, width, height):
    """Each frame's 72 x 72 cells, classified by the colour nearest its centre pixel."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", movie, "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    frames = np.frombuffer(raw, np.uint8).reshape(-1, height, width, 3).astype(int)
    centres = np.arange(72) * 4 + 2  # 4-pixel cells behind a 1-pixel outline
    palette = np.array([(255, 255, 255), (64, 64, 255), (208, 0, 0)])
    cells = frames[:, centres][:, :, centres]
    distance = ((cells[..., None, :] - palette) ** 2).sum(-1)
    return distance.argmin(-1)


def test_a_long_webm_keeps_every_cell_and_is_smaller_than_its_gif(tmp_path):
    for name in ("run.webm", "run.gif"):
        run("--seed", "12345", "--chronons", "300", "--no-stop", "-o", tmp_path / "rows.csv",
            "--movie", tmp_path / name)
    rows = pd.read_csv(tmp_path / "rows.csv")
    kinds = decoded_cells(tmp_path / "run.webm", 290, 308)
    assert len(kinds) == len(rows)
    np.testing.assert_array_equal((kinds == 1).sum(axis=(1, 2)), rows.fish)
    np.testing.assert_array_equal((kinds == 2).sum(axis=(1, 2)), rows.sharks)
    assert os.path.getsize(tmp_path / "run.webm") < os.path.getsize(tmp_path / "run.gif")


def test_the_dry_run_states_time_and_bytes_as_estimates(tmp_path):
    done = run("--seed", "42", "--fish-breed", "2:255", "--shark-breed", "2:255",
               "--runs", "1000", "--every", "10", "-o", tmp_path / "study.csv.zst",
               "--summary", tmp_path / "summary.csv.gz", "--dry-run")
    text = done.stdout.decode()
    assert "processor time: at most about" in text and "estimate" in text
    assert "-o" in text and "zstd" in text and "--summary" in text
    assert os.listdir(tmp_path) == []


def test_an_interrupted_sweep_resumes_to_the_same_compressed_bytes_and_snapshots(tmp_path):
    options = [*SWEEP, "--shark-breed", "6:14:2", "--chronons", "1000", "--no-stop",
               "--threads", "2", "--every", "10", "--snapshot-every", "200"]
    options.remove("9")
    options.remove("--shark-breed")
    whole = [tmp_path / n for n in ("whole.csv.gz", "whole-summary.csv.zst", "whole.h5")]
    cut = [tmp_path / n for n in ("cut.csv.gz", "cut-summary.csv.zst", "cut.h5")]
    named = lambda files: ["-o", files[0], "--summary", files[1], "--snapshots", files[2]]
    run(*options, *named(whole))
    started = subprocess.Popen([BATCH, *map(str, options), *named(cut)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    done = tmp_path / "cut.csv.gz.partial" / "done"
    for _ in range(200):  # until a run is kept, or the sweep is over
        if started.poll() is not None or (done.exists() and not done.read_text().startswith("0 ")):
            break
        subprocess.run(["sleep", "0.05"])
    started.send_signal(15)
    started.wait()
    run(*options, *named(cut), "--resume")
    assert read_bytes(cut[0]) == read_bytes(whole[0])
    assert read_bytes(cut[1]) == read_bytes(whole[1])
    with h5py.File(whole[2], "r") as a, h5py.File(cut[2], "r") as b:
        assert sorted(a.keys()) == sorted(b.keys())
        for name in a:
            for dataset in ("chronon", "kind", "fasting", "generator"):
                assert (a[name][dataset][:] == b[name][dataset][:]).all()


def test_the_data_package_reads_back_with_json_and_pandas(tmp_path):
    """The descriptor beside the table, read with the standard json module: each tabular
    resource opens with pandas as the descriptor says (compression included) and holds
    exactly the columns its schema names, its key unique."""
    run(*SWEEP, "--chronons", "40", "-o", tmp_path / "sweep.csv.gz",
        "--summary", tmp_path / "summary.csv", "--stats", tmp_path / "stats.csv")
    with open(tmp_path / "sweep.csv.gz.datapackage.json", encoding="utf-8") as file:
        package = json.load(file)
    assert [r["name"] for r in package["resources"]] == ["table", "summary", "stats"]
    for resource in package["resources"]:
        frame = pd.read_csv(tmp_path / resource["path"],
                            compression={"gz": "gzip", "zst": "zstd"}.get(
                                resource.get("compression"), None),
                            keep_default_na=False)
        schema = resource["schema"]
        assert list(frame.columns) == [field["name"] for field in schema["fields"]]
        assert not frame.duplicated(subset=schema["primaryKey"]).any()
    assert package["kelvane"]["baseSeed"] == 42
    assert package["kelvane"]["runs"] == 4
