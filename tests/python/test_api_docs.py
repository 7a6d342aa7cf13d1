"""The API reference pages (docs/api, Sphinx with nbsphinx for the tutorial) build from the
module's docstrings without a warning, nitpicky (every cross-reference resolves), document
every public name, and pass the link check, offline: external links are listed, not
fetched."""

import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

import kelvane

ROOT = pathlib.Path(__file__).resolve().parents[2]
SOURCE = ROOT / "docs" / "api"

pytest.importorskip("sphinx")
pytest.importorskip("nbsphinx")
if not shutil.which("pandoc"):
    pytest.skip("nbsphinx needs pandoc (Debian: pandoc)", allow_module_level=True)


def sphinx(builder, out):
    done = subprocess.run(
        [sys.executable, "-m", "sphinx", "-q", "-W", "--keep-going", "-n", "-b", builder,
         SOURCE, out], capture_output=True, text=True, env=os.environ.copy())
    assert done.returncode == 0, done.stderr
    return out


def test_the_reference_documents_every_public_name(tmp_path):
    out = sphinx("html", tmp_path / "html")
    documented = set(re.findall(r'id="(kelvane\.[\w.]+)"', (out / "reference.html").read_text()))
    public = {f"kelvane.{name}" for name in kelvane.__all__}
    assert public <= documented, public - documented
    assert {"kelvane.Ocean.cancel", "kelvane.Table.head"} <= documented
    # The tutorial is a page of its own, reached from the index.
    assert "tutorial.html" in (out / "index.html").read_text()
    assert (out / "tutorial.html").is_file()


def test_the_link_check_finds_nothing_broken(tmp_path):
    out = sphinx("linkcheck", tmp_path / "linkcheck")
    results = [json.loads(line) for line in (out / "output.json").read_text().splitlines()]
    assert [r for r in results if r["status"] == "broken"] == []
    assert all(r["status"] in {"ignored", "local", "working", "unchecked"} for r in results)


def test_the_readme_links_the_reference_pages():
    readme = (ROOT / "README.md").read_text()
    assert "(docs/api/index.rst)" in readme
    assert "sphinx-build -b html docs/api" in readme
