"""The documentation runs: the tutorial notebook executed end to end as a reader would run
it, and every Python snippet of README's Python section."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


def environment(**more):
    """This interpreter's environment with the module's folder as an absolute path: the
    notebook's kernel and the snippets run in folders of their own."""
    folders = [str(pathlib.Path(folder).resolve())
               for folder in os.environ.get("PYTHONPATH", "").split(os.pathsep) if folder]
    settings = {key: value for key, value in os.environ.items() if key != "MPLBACKEND"}
    return {**settings, "PYTHONPATH": os.pathsep.join(folders), **more}


def test_the_tutorial_notebook_runs_end_to_end(tmp_path):
    pytest.importorskip("nbconvert")
    pytest.importorskip("ipykernel")
    pytest.importorskip("matplotlib")
    pytest.importorskip("pandas")
    notebook = ROOT / "docs" / "python-tutorial.ipynb"
    done = subprocess.run(
        [sys.executable, "-m", "nbconvert", "--to", "notebook", "--execute",
         "--ExecutePreprocessor.timeout=300", "--output-dir", str(tmp_path), str(notebook)],
        env=environment(), capture_output=True, text=True)
    assert done.returncode == 0, done.stderr[-3000:]
    import nbformat

    executed = nbformat.read(tmp_path / notebook.name, as_version=4)
    outputs = [output for cell in executed.cells if cell.cell_type == "code"
               for output in cell.outputs]
    assert not [output for output in outputs if output.output_type == "error"]
    pictures = [output for output in outputs if "image/png" in output.get("data", {})]
    assert len(pictures) >= 5, "the plots and the fields are drawn"
    html = [output.data["text/html"] for output in outputs if "text/html" in output.get("data", {})]
    assert any("kelvane.SweepTable" in text for text in html), "a table shows itself"
    assert any("<script" in text for text in html), "the animation plays in the page"


def readme_snippets():
    text = (ROOT / "README.md").read_text()
    section = text.split("\n## Python\n", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"```python\n(.*?)```", section, flags=re.S)


@pytest.mark.parametrize("snippet", readme_snippets())
def test_readme_python_snippets_run(tmp_path, snippet):
    pytest.importorskip("matplotlib")
    pytest.importorskip("pandas")
    (tmp_path / "docs").mkdir()
    done = subprocess.run([sys.executable, "-W", "error::DeprecationWarning", "-c", snippet],
                          cwd=tmp_path, env=environment(MPLBACKEND="Agg"), capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stderr[-3000:]
