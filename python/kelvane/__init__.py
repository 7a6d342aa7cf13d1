"""The Kelvane ocean for Python (the extension ``kelvane._kelvane`` with its documentation)."""

try:
    import numpy as _numpy  # noqa: F401  (the tables and layers are numpy arrays)
except ImportError as _missing:
    raise ImportError(
        "kelvane needs numpy, which this Python cannot import "
        f"({_missing}): install it (pip install numpy, or on Debian apt-get install "
        "python3-numpy)") from _missing

import threading as _threading

from . import _kelvane
from ._kelvane import *  # noqa: F401,F403  (the names the extension makes public)
from ._kelvane import __version__  # noqa: F401

__doc__ = _kelvane.__doc__
__all__ = [name for name in dir(_kelvane) if not name.startswith("_")]

# Everything public is documented, pickled and shown as kelvane.NAME, where users find it.
for _name in __all__:
    try:
        getattr(_kelvane, _name).__module__ = __name__
    except (AttributeError, TypeError):  # constants have no module of their own
        pass

# Steps and sweeps still under way when the interpreter exits stop at their next chronon,
# so that a step(10**8) in a background thread does not keep the process alive. This runs
# before the interpreter waits for its threads (atexit would run after).
_threading._register_atexit(_kelvane._stop_everything)
