"""The batch runner as the measures' tests call it: the program ctest names, quiet."""

import os
import subprocess

import pytest


def batch(*arguments, check=True, cwd=None, input=None):
    path = os.environ.get("KELVANE_BATCH")
    if not path:
        pytest.skip("KELVANE_BATCH does not name the batch runner (ctest sets it)")
    return subprocess.run([path, "--quiet", *map(str, arguments)], check=check,
                          capture_output=True, text=True, cwd=cwd, input=input)
