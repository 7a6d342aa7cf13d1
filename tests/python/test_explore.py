"""kelvane.sample: the design of a Latin hypercube or Sobol sample, row for row the design the
batch runner's --sample shows and writes with the same seed and values."""

import csv
import io
import os
import subprocess

import numpy as np
import pytest

import kelvane

CASES = [
    # method, n, seed, the settings' values as sample() takes them, and as options
    ("lhs", 6, 9, {"fish_breed": range(2, 13), "fasting": range(1, 7)},
     ["--fish-breed", "2:12", "--fasting", "1:6"]),
    # More points than combinations: the ones that fall together give one row.
    ("lhs", 40, 3, {"shark_breed": [4, 12, 20], "variant2": (False, True)},
     ["--shark-breed", "4,12,20", "--variant2", "both"]),
    ("sobol", 16, 0, {"fish_breed": np.arange(2, 31), "shark_breed": range(2, 31, 4),
                      "fasting": 5, "fish_percent": [30, 60]},
     ["--fish-breed", "2:30", "--shark-breed", "2:30:4", "--fasting", "5",
      "--fish-percent", "30,60"]),
]


def batch_design(method, n, seed, options):
    """The design kelvane-batch --dry-run shows, as rows of ints in the module's column order."""
    path = os.environ.get("KELVANE_BATCH")
    if not path:
        pytest.skip("KELVANE_BATCH does not name the batch runner (ctest sets it)")
    done = subprocess.run([path, "--seed", str(seed), "--sample", f"{method}:{n}", *options,
                           "--dry-run"], check=True, capture_output=True, text=True)
    text = done.stdout.split("design:\n", 1)[1]
    rows = list(csv.reader(io.StringIO(text)))
    header = rows[0]
    width = len(header)
    body = []
    for row in rows[1:]:
        if len(row) != width:  # the plan's next lines
            break
        body.append(dict(zip(header, (int(value) for value in row))))
    return body


@pytest.mark.parametrize("method,n,seed,values,options", CASES,
                         ids=[f"{c[0]}:{c[1]}" for c in CASES])
def test_a_sample_is_the_batch_runners_design(method, n, seed, values, options):
    design = kelvane.sample(method, n, seed=seed, **values)
    assert list(design) == ["fish_percent", "shark_percent", "fish_breed", "shark_breed",
                            "fasting", "variant2"]
    assert design["variant2"].dtype == np.bool_
    expected = batch_design(method, n, seed, options)
    rows = [dict(zip(design, (int(v) for v in row))) for row in zip(*design.values())]
    assert rows == [{name: row[name] for name in design} for row in expected]


@pytest.mark.parametrize("arguments,error,words", [
    (("grid", 8), ValueError, "method takes 'lhs' or 'sobol'"),
    (("lhs", 1), ValueError, "n"),
    (("lhs", 8), ValueError, "needs a sequence of values of at least one setting"),
])
def test_bad_arguments_are_refused_naming_them(arguments, error, words):
    with pytest.raises(error, match=words):
        kelvane.sample(*arguments, seed=1, fasting=5)


def test_a_value_outside_its_setting_is_refused():
    with pytest.raises(ValueError, match="fish_breed"):
        kelvane.sample("sobol", 8, fish_breed=[1, 2, 3])
