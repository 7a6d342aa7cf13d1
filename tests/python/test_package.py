"""The module as a Python package: `pip install .` into a fresh venv and a wheel from
`python3 -m build` installed into another, each with its metadata (version, licence,
numpy), stub and py.typed; the wheel's install passes the table and ocean tests; without
numpy the import says what is missing.

Both builds take the extension from the CMake build folder (KELVANE_BUILD_DIR, as setup.py
reads it) instead of building the project again, and nothing reaches a package index
(--no-index): numpy comes from the system through --system-site-packages."""

import os
import pathlib
import subprocess
import sys
import zipfile

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="module")
def build_folder():
    folder = os.environ.get("KELVANE_BUILD_DIR")
    if not folder:
        pytest.skip("KELVANE_BUILD_DIR names no CMake build folder (ctest sets it)")
    return folder


def environment(build_folder):
    """The caller's environment without the build folder's module on the path."""
    kept = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    return {**kept, "KELVANE_BUILD_DIR": build_folder, "PIP_NO_INDEX": "1",
            "PIP_DISABLE_PIP_VERSION_CHECK": "1"}


def run(command, build_folder, **options):
    return subprocess.run([str(part) for part in command], check=True, capture_output=True,
                          text=True, env=environment(build_folder), **options)


def venv(folder, build_folder, system_packages=True):
    """A fresh venv; the system's pip (python -m pip) installs into it."""
    run([sys.executable, "-m", "venv", "--without-pip",
         *(["--system-site-packages"] if system_packages else []), folder], build_folder)
    return folder / "bin" / "python"


def batch_version():
    done = subprocess.run([os.environ["KELVANE_BATCH"], "--version"], check=True,
                          capture_output=True, text=True)
    return done.stdout.split()[-1]


@pytest.fixture(scope="module")
def wheel(tmp_path_factory, build_folder):
    out = tmp_path_factory.mktemp("wheel")
    run([sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir", out, ROOT],
        build_folder)
    (found,) = out.glob("kelvane-*.whl")
    return found


@pytest.fixture(scope="module")
def wheel_venv(tmp_path_factory, build_folder, wheel):
    python = venv(tmp_path_factory.mktemp("wheel-venv") / "venv", build_folder)
    run([python, "-m", "pip", "install", wheel], build_folder)
    return python


def test_pip_installs_the_source_tree_into_a_venv(tmp_path, build_folder):
    python = venv(tmp_path / "venv", build_folder)
    run([python, "-m", "pip", "install", "--no-build-isolation", ROOT], build_folder)
    listed = run([python, "-m", "pip", "list", "--format", "freeze"], build_folder).stdout
    assert f"kelvane=={batch_version()}" in listed.split()
    shown = run([python, "-c", "import importlib.metadata as m, kelvane; "
                 "print(m.version('kelvane'), kelvane.__version__, kelvane.__file__)"],
                build_folder, cwd=tmp_path).stdout.split()
    assert shown[:2] == [batch_version()] * 2
    assert pathlib.Path(shown[2]).is_relative_to(tmp_path / "venv")
    run([python, "-m", "pip", "uninstall", "--yes", "kelvane"], build_folder)
    gone = subprocess.run([python, "-c", "import kelvane"], capture_output=True, text=True,
                          env=environment(build_folder), cwd=tmp_path)
    assert "No module named 'kelvane'" in gone.stderr


def test_the_wheel_carries_the_metadata_stub_and_marker(wheel):
    assert wheel.name.startswith(f"kelvane-{batch_version()}-cp3")
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
        (metadata,) = [name for name in names if name.endswith(".dist-info/METADATA")]
        fields = archive.read(metadata).decode().split("\n\n")[0].splitlines()
    for package_file in ["__init__.py", "__init__.pyi", "_executors.py", "py.typed"]:
        assert f"kelvane/{package_file}" in names
    assert any(name.startswith("kelvane/_kelvane.") and name.endswith(".so") for name in names)
    for field in ["Name: kelvane", f"Version: {batch_version()}", "License: MIT",
                  "Requires-Dist: numpy", "Requires-Python: >=3.9"]:
        assert field in fields


def test_the_wheels_install_passes_the_table_and_ocean_tests(wheel_venv, build_folder):
    here = pathlib.Path(__file__).parent
    tests = [here / f"test_{suite}.py" for suite in ["tables", "ocean"]]
    done = subprocess.run(
        [wheel_venv, "-c", "import kelvane, pytest, sys; print(kelvane.__file__, flush=True); "
         "sys.exit(pytest.main(['-q', '-p', 'no:cacheprovider', *sys.argv[1:]]))", *tests],
        capture_output=True, text=True, env=environment(build_folder), cwd=here.parent)
    assert done.returncode == 0, done.stdout[-3000:] + done.stderr[-2000:]
    assert pathlib.Path(done.stdout.split()[0]).is_relative_to(wheel_venv.parents[1])


def test_without_numpy_the_import_says_what_is_missing(tmp_path, build_folder, wheel):
    python = venv(tmp_path / "bare", build_folder, system_packages=False)
    with zipfile.ZipFile(wheel) as archive:
        archive.extractall(tmp_path / "unpacked")
    done = subprocess.run(
        [python, "-c", f"import sys; sys.path.insert(0, {str(tmp_path / 'unpacked')!r}); "
         "import kelvane"], capture_output=True, text=True, env=environment(build_folder))
    assert done.returncode == 1
    assert "ImportError: kelvane needs numpy" in done.stderr
    assert "apt-get install python3-numpy" in done.stderr
