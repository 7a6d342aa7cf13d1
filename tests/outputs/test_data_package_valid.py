"""The data package beside a table is one the reference implementation of the standard
accepts, whatever outputs a command writes: the descriptor valid (npm's datapackage) and every
row of every table cast to its schema (npm's tableschema), compressed tables included. The
npm packages are those of validator/package-lock.json."""

import json
import os
import shutil
import subprocess
from pathlib import Path

import pytest

BATCH = os.environ.get("KELVANE_BATCH", "")
ROOT = Path(__file__).resolve().parents[2]
VALIDATOR = Path(__file__).resolve().parent / "validator"
SWEEP = ["--seed", "5", "--fish-breed", "3,6", "--runs", "2", "--chronons", "150", "--quiet"]
ONE_RUN = ["--seed", "5", "--chronons", "150", "--quiet"]
# Each combination: the command's options, its outputs (the first being the table).
COMBINATIONS = {
    "table": (SWEEP, [("-o", "t.csv")]),
    "gz_table_with_summary": (SWEEP, [("-o", "t.csv.gz"), ("--summary", "s.csv")]),
    "zst_summary_and_stats": (SWEEP, [("-o", "t.csv"), ("--summary", "s.csv.zst"),
                                      ("--stats", "st.csv.gz")]),
    "plot": (SWEEP, [("-o", "t.csv"), ("--plot", "p.svg")]),
    "charts_one_to_a_file": (SWEEP, [("-o", "t.csv"), ("--plot-dir", "charts")]),
    "every_and_snapshots": (SWEEP, [("-o", "t.csv.zst"), ("--every", "7"),
                                    ("--snapshots", "f.h5"), ("--snapshot-every", "40")]),
    "everything_no_stop": (SWEEP, [("-o", "t.csv.gz"), ("--summary", "s.csv.gz"),
                                   ("--stats", "st.csv"), ("--plot", "p.pdf"),
                                   ("--snapshots", "f.h5"), ("--no-stop", None)]),
    "one_run_with_movie": (ONE_RUN, [("-o", "t.csv"), ("--summary", "s.csv"),
                                     ("--plot", "p.png"), ("--movie", "m.webm")]),
}


@pytest.fixture(scope="module")
def validator():
    if not BATCH:
        pytest.skip("KELVANE_BATCH does not name the batch runner (ctest sets it)")
    if not shutil.which("npm") or not shutil.which("node"):
        pytest.skip("node and npm are missing (./scripts/test.sh installs them)")
    subprocess.run(["bash", "-c", "source scripts/setup.sh && "
                    f"kelvane_install_npm_test_packages '{VALIDATOR}'"], cwd=ROOT, check=True)
    return VALIDATOR / "validate.mjs"


def make(folder, combination):
    base, options = combination
    arguments = []
    for flag, value in options:
        arguments.append(flag)
        if value is not None:
            arguments.append(value if flag.endswith("every") else folder / value)
    folder.mkdir()
    done = subprocess.run([BATCH, *base, *map(str, arguments)], capture_output=True)
    assert done.returncode == 0, done.stderr.decode()
    return folder / (options[0][1] + ".datapackage.json")


def test_every_combination_of_outputs_gives_a_valid_package(tmp_path, validator):
    descriptors = {name: make(tmp_path / name, combination)
                   for name, combination in COMBINATIONS.items()}
    done = subprocess.run(["node", validator, *map(str, descriptors.values())],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr

    for name, path in descriptors.items():
        package = json.loads(path.read_text(encoding="utf-8"))
        tabular = all("schema" in r for r in package["resources"])
        assert package["profile"] == ("tabular-data-package" if tabular else "data-package")
        options = COMBINATIONS[name][1]
        recorded = package["kelvane"]
        assert recorded["every"] == int(dict(options).get("--every", "1"))
        assert recorded["stopAtExtinction"] == (("--no-stop", None) not in options)
        assert recorded["baseSeed"] == 5 and recorded["seedDerivation"] == "feistel-4"


def test_the_validator_rejects_what_the_standard_does_not_allow(tmp_path, validator):
    """The check itself: a tabular profile over a picture, and a value off its type."""
    descriptor = make(tmp_path / "plot", COMBINATIONS["plot"])
    package = json.loads(descriptor.read_text(encoding="utf-8"))
    package["profile"] = "tabular-data-package"
    descriptor.write_text(json.dumps(package), encoding="utf-8")
    table = tmp_path / "table"
    table_descriptor = make(table, COMBINATIONS["table"])
    text = (table / "t.csv").read_text(encoding="utf-8").splitlines()
    text[1] = text[1].replace(",", ",x", 1)  # the seed no longer an integer
    (table / "t.csv").write_text("\n".join(text) + "\n", encoding="utf-8")
    for path in (descriptor, table_descriptor):
        done = subprocess.run(["node", validator, str(path)], capture_output=True, text=True)
        assert done.returncode == 1, done.stdout + done.stderr
