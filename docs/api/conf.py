# The Python module's reference pages, from its docstrings, and the tutorial notebook.
# Built with Debian's python3-sphinx and python3-nbsphinx (which needs pandoc), offline:
#   PYTHONPATH=build/python sphinx-build -b html docs/api build/docs
import pathlib
import re

project = "kelvane"
author = "The Kelvane developers"
copyright = "The Kelvane developers, MIT licence"
# The project's one version, as setup.py reads it.
version = release = re.search(
    r"project\(\s*Kelvane\s+VERSION\s+([0-9.]+)",
    (pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()).group(1)

extensions = ["sphinx.ext.autodoc", "sphinx.ext.intersphinx", "nbsphinx"]
autodoc_member_order = "bysource"
autodoc_default_options = {"members": True, "undoc-members": True}
# The tests build the pages on every change; the notebook is executed by its own test.
nbsphinx_execute = "never"
# The pages are built offline: links to other projects' pages are written, not fetched.
intersphinx_mapping = {}
linkcheck_ignore = [r"https?://"]
html_theme = "alabaster"
exclude_patterns = ["_build"]
