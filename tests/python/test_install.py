"""`cmake --install` puts the package (the extension, its Python files, the stub and py.typed)
where the system's interpreter looks."""

import os
import pathlib
import subprocess
import sys

import pytest


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    """The install folder of the module inside a DESTDIR staging of the whole build."""
    setting = os.environ.get("KELVANE_INSTALL")
    if not setting:
        pytest.skip("KELVANE_INSTALL names no build to install (ctest sets it)")
    cmake, build, folder = setting.split("|")
    staging = tmp_path_factory.mktemp("staging")
    subprocess.run([cmake, "--install", build], check=True, capture_output=True,
                   env={**os.environ, "DESTDIR": str(staging)})
    return pathlib.Path(folder), staging / folder.lstrip("/")


def test_the_package_is_installed_whole(installed):
    _, staged = installed
    assert [path.name for path in staged.iterdir() if path.name.startswith("kelvane")] == ["kelvane"]
    names = sorted(path.name for path in (staged / "kelvane").iterdir())
    assert names[:3] == ["__init__.py", "__init__.pyi", "_executors.py"]
    assert names[3].startswith("_kelvane.") and names[3].endswith(".so")
    assert names[4:] == ["py.typed"]


def test_installed_module_imports_and_runs(installed):
    _, staged = installed
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    done = subprocess.run(
        [sys.executable, "-c", "import kelvane; print(kelvane.__file__, len(kelvane.run(1, 5)))"],
        env={**environment, "PYTHONPATH": str(staged)}, cwd=staged, check=True,
        capture_output=True, text=True)
    path, rows = done.stdout.split()
    assert pathlib.Path(path).parent == staged / "kelvane" and rows == "5"


def test_install_folder_is_on_the_interpreters_own_path(installed):
    folder, _ = installed
    if not str(folder).startswith(("/usr/lib", "/usr/local/lib")):
        pytest.skip(f"{folder} is under a prefix of the user's choosing")
    looked_in = subprocess.run(
        [sys.executable, "-c", "import site; print('\\n'.join(site.getsitepackages()))"],
        check=True, capture_output=True, text=True).stdout.split()
    assert str(folder) in looked_in
