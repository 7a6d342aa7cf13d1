"""Shared fixtures: the batch runner the module is compared with, and reading its tables."""

import csv
import io
import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def batch():
    """Runs the built kelvane-batch (its path in KELVANE_BATCH) and returns its table as a
    header tuple and a list of integer row tuples."""
    path = os.environ.get("KELVANE_BATCH")
    if not path:
        pytest.skip("KELVANE_BATCH does not name the batch runner (ctest sets it)")

    def run_batch(*arguments):
        done = subprocess.run(
            [path, "--quiet", *map(str, arguments)],
            check=True,
            capture_output=True,
            text=True,
        )
        rows = list(csv.reader(io.StringIO(done.stdout)))
        return tuple(rows[0]), [tuple(int(value) for value in row) for row in rows[1:]]

    return run_batch


def table_rows(table):
    """The rows of a module table as tuples of Python ints, switches as 0 and 1."""
    return list(zip(*(column.astype("int64").tolist() for column in table.to_dict().values())))
