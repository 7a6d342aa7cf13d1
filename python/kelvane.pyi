"""The Kelvane ocean for Python: fish and sharks on a 72 x 72 field whose edges wrap around.

- Ocean: one world to step chronon by chronon and look at as numpy arrays.
- run: one run's counts per cycle, as kelvane-batch prints them.
- sweep: many runs over settings and replicates, row for row kelvane-batch's long table,
  computed on all cores with the interpreter lock released.
"""

from typing import Any, Sequence, Union

import numpy as np
import numpy.typing as npt

__version__: str
FIELD_EDGE: int
"""The edge of the live field in cells (72)."""

_Whole = Union[int, np.integer[Any]]
_Switch = Union[bool, np.bool_]
_WholeValues = Union[_Whole, Sequence[_Whole], npt.NDArray[np.integer[Any]]]
_SwitchValues = Union[_Switch, Sequence[_Switch]]

class Ocean:
    """An ocean with its population placed, at chronon 1.

    The population and every later chronon are drawn from a generator seeded with seed
    (0..4294967295). After k calls of step(), (chronon, fish_count, shark_count) equals row
    k + 1 of `kelvane-batch --no-stop` with the same seed and settings. The settings can be
    changed between steps with set(), as in the window.
    """

    def __init__(
        self,
        seed: _Whole,
        fish_percent: _Whole | None = 50,
        shark_percent: _Whole | None = 3,
        fish_breed: _Whole | None = 6,
        shark_breed: _Whole | None = 12,
        fasting: _Whole | None = 3,
        variant2: _Switch | None = False,
    ) -> None: ...
    def step(self, count: _Whole = 1) -> None:
        """Computes `count` chronons (0..2147483647).

        Ctrl-C ends a long call between two chronons with KeyboardInterrupt.
        """
    def place(self, seed: _Whole | None = None) -> None:
        """Places a fresh population with the current settings, at chronon 1.

        Drawn from the ocean's generator as it stands (the window's "Initial situation"),
        or from a new one seeded with `seed`.
        """
    def set(
        self,
        *,
        fish_percent: _Whole | None = None,
        shark_percent: _Whole | None = None,
        fish_breed: _Whole | None = None,
        shark_breed: _Whole | None = None,
        fasting: _Whole | None = None,
        variant2: _Switch | None = None,
    ) -> None:
        """Changes the settings given (the others stay); they act from the next step on,
        the percentages at the next place(). All are checked before any changes."""
    @property
    def settings(self) -> dict[str, int | bool]:
        """The current settings as a dict, keyed like the constructor's arguments."""
    @property
    def chronon(self) -> int:
        """The number of the chronon shown."""
    @property
    def fish_count(self) -> int:
        """The number of fish."""
    @property
    def shark_count(self) -> int:
        """The number of sharks (a fish wins a cell it shares with one)."""
    @property
    def extinct(self) -> bool:
        """True when no fish are left or fish fill the field."""
    @property
    def fish_ages(self) -> npt.NDArray[np.uint8]:
        """A new 72 x 72 array of the fish's ages, indexed [y, x] like an image; 0: no fish."""
    @property
    def shark_ages(self) -> npt.NDArray[np.uint8]:
        """A new 72 x 72 array of the sharks' ages, indexed [y, x]; 0 where no shark is shown."""
    @property
    def fasting(self) -> npt.NDArray[np.int32]:
        """A new 72 x 72 array of the sharks' fasting counters, indexed [y, x]; 0: no shark."""

class Table:
    """Named numpy columns of equal length, in kelvane-batch's column order."""

    @property
    def columns(self) -> tuple[str, ...]:
        """The column names, in order."""
    def __len__(self) -> int:
        """The number of rows."""
    def __getitem__(self, name: str) -> npt.NDArray[Any]:
        """The column with that name; KeyError for an unknown name."""
    def to_pandas(self) -> Any:
        """The table as a pandas DataFrame (needs pandas; the columns are copied)."""
    def to_dict(self) -> dict[str, npt.NDArray[Any]]:
        """The columns as a dict of numpy arrays, in order."""

class RunTable(Table):
    """One run's counts per cycle: chronon, fish, sharks."""

    @property
    def chronon(self) -> npt.NDArray[np.int32]:
        """The chronon shown in each cycle."""
    @property
    def fish(self) -> npt.NDArray[np.int32]:
        """The number of fish in each cycle."""
    @property
    def sharks(self) -> npt.NDArray[np.int32]:
        """The number of sharks in each cycle."""

class SweepTable(Table):
    """A sweep's long table, one row per run and cycle."""

    @property
    def run(self) -> npt.NDArray[np.int64]:
        """The run number, from 1, in the batch runner's order."""
    @property
    def seed(self) -> npt.NDArray[np.uint32]:
        """The run's seed: run() with it and the row's settings repeats the run."""
    @property
    def fish_percent(self) -> npt.NDArray[np.int32]: ...
    @property
    def shark_percent(self) -> npt.NDArray[np.int32]: ...
    @property
    def fish_breed(self) -> npt.NDArray[np.int32]: ...
    @property
    def shark_breed(self) -> npt.NDArray[np.int32]: ...
    @property
    def fasting(self) -> npt.NDArray[np.int32]: ...
    @property
    def variant2(self) -> npt.NDArray[np.bool_]: ...
    @property
    def chronon(self) -> npt.NDArray[np.int32]: ...
    @property
    def fish(self) -> npt.NDArray[np.int32]: ...
    @property
    def sharks(self) -> npt.NDArray[np.int32]: ...
    def stats(self) -> dict[str, npt.NDArray[Any]]:
        """The statistics of the sweep's replicates: stats(self)."""

def stats(table: Any) -> dict[str, npt.NDArray[Any]]:
    """The statistics of a sweep's replicates, one row per combination: the columns of
    kelvane-batch --stats (counts and parameters as integers, the rest as floats, NaN where
    the file has an empty cell). `table` is a SweepTable or a mapping of its columns."""

def run(
    seed: _Whole,
    chronons: _Whole,
    *,
    fish_percent: _Whole | None = 50,
    shark_percent: _Whole | None = 3,
    fish_breed: _Whole | None = 6,
    shark_breed: _Whole | None = 12,
    fasting: _Whole | None = 3,
    variant2: _Switch | None = False,
    stop_at_extinction: _Switch = True,
) -> RunTable:
    """Runs one ocean and returns its counts per cycle, as `kelvane-batch --seed SEED
    --chronons CHRONONS ...` prints them. With stop_at_extinction the run ends at the first
    cycle that shows no fish or a field full of fish."""

def sweep(
    seed: _Whole,
    chronons: _Whole,
    runs: _Whole = 1,
    threads: _Whole | None = None,
    stop_at_extinction: _Switch = True,
    *,
    fish_percent: _WholeValues | None = 50,
    shark_percent: _WholeValues | None = 3,
    fish_breed: _WholeValues | None = 6,
    shark_breed: _WholeValues | None = 12,
    fasting: _WholeValues | None = 3,
    variant2: _SwitchValues | None = False,
) -> SweepTable:
    """Runs every combination of the settings, each `runs` times, on `threads` threads
    (None or 0: every core), and returns the rows of `kelvane-batch --long` with the same
    options. Ctrl-C stops it promptly with KeyboardInterrupt."""
