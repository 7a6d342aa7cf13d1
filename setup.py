"""The build step of the Python package (pyproject.toml holds its metadata): the extension
kelvane._kelvane is built by the project's CMake, not by setuptools' compiler calls.

KELVANE_BUILD_DIR=FOLDER takes the extension from a CMake build folder that already has it
(cmake --build FOLDER --target kelvane_python is run there first, which is quick when it is
up to date), instead of configuring and building a folder of its own; CI and the tests use
it so that a package costs seconds, not a build. Otherwise the project is configured in
setuptools' temporary folder with the window, tests and benchmarks off, and only the
extension is built.
"""

import importlib.machinery
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    """The version of project(Kelvane VERSION x.y.z) in CMakeLists.txt, the project's one."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*Kelvane\s+VERSION\s+([0-9.]+)", text)
    if not found:
        sys.exit("setup.py: no project(Kelvane VERSION ...) in CMakeLists.txt")
    return found.group(1)


class CMakeBuild(build_ext):
    """Builds the extension with CMake and copies it where setuptools packs it."""

    def build_extension(self, ext):
        given = os.environ.get("KELVANE_BUILD_DIR")
        if given:
            folder = pathlib.Path(given).resolve()
            if not (folder / "CMakeCache.txt").is_file():
                sys.exit(f"setup.py: KELVANE_BUILD_DIR={given} is no CMake build folder "
                         "(it has no CMakeCache.txt)")
        else:
            folder = pathlib.Path(self.build_temp).resolve() / "cmake"
            subprocess.run(
                ["cmake", "-S", str(ROOT), "-B", str(folder), "-DCMAKE_BUILD_TYPE=Release",
                 "-DKELVANE_WINDOW=OFF", "-DKELVANE_TESTS=OFF", "-DKELVANE_BENCH=OFF",
                 f"-DPython3_EXECUTABLE={sys.executable}"],
                check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(folder), "--target", "kelvane_python",
                        "-j", jobs], check=True)
        built = sorted((folder / "python" / "kelvane").glob("_kelvane.*.so"))
        # An extension built for another interpreter would not import: refused here, with
        # the two names, rather than at the user's first import.
        wanted = "_kelvane" + importlib.machinery.EXTENSION_SUFFIXES[0]
        if not any(path.name == wanted for path in built):
            sys.exit(f"setup.py: {folder}/python/kelvane has no {wanted} (it has "
                     f"{', '.join(path.name for path in built) or 'none'}): build it for "
                     f"{sys.executable}, with -DPython3_EXECUTABLE=...")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(folder / "python" / "kelvane" / wanted, target)


class PackageFiles(build_py):
    """The stub python/kelvane.pyi goes into the package as its __init__.pyi."""

    def run(self):
        super().run()
        shutil.copyfile(ROOT / "python" / "kelvane.pyi",
                        pathlib.Path(self.build_lib) / "kelvane" / "__init__.pyi")


# setuptools' own folders: inside the CMake build folder given, else build/setuptools (apart
# from a CMake build folder called build/); the source tree gets nothing else.
SETUPTOOLS_FOLDER = (pathlib.Path(os.environ["KELVANE_BUILD_DIR"]).resolve() / "python" / "setuptools"
                     if os.environ.get("KELVANE_BUILD_DIR") else ROOT / "build" / "setuptools")
SETUPTOOLS_FOLDER.mkdir(parents=True, exist_ok=True)

setup(
    version=project_version(),
    packages=["kelvane"],
    package_dir={"": "python"},
    package_data={"kelvane": ["py.typed"]},
    ext_modules=[Extension("kelvane._kelvane", sources=[])],
    cmdclass={"build_ext": CMakeBuild, "build_py": PackageFiles},
    options={"build": {"build_base": str(SETUPTOOLS_FOLDER)},
             "egg_info": {"egg_base": str(SETUPTOOLS_FOLDER)}},
    zip_safe=False,
)
