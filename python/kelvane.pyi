"""The Kelvane ocean for Python: fish and sharks on a 72 x 72 field whose edges wrap around.

- Ocean: one world to step chronon by chronon and look at as numpy arrays.
- run: one run's counts per cycle, as kelvane-batch prints them.
- sweep: many runs over settings and replicates, row for row kelvane-batch's long table,
  computed on all cores with the interpreter lock released.
"""

import concurrent.futures
import os
from typing import Any, Callable, Literal, Mapping, Protocol, Sequence, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str
FIELD_EDGE: int
"""The edge of the live field in cells (72)."""

_Whole = Union[int, np.integer[Any]]
_Switch = Union[bool, np.bool_]
_WholeValues = Union[_Whole, Sequence[_Whole], npt.NDArray[np.integer[Any]]]
_SwitchValues = Union[_Switch, Sequence[_Switch]]

class _StopToken(Protocol):
    """What stops a sweep: threading.Event, or anything with is_set()."""

    def is_set(self) -> bool: ...

class Cancelled(Exception):
    """A sweep stopped by its stop token (sweep(..., stop=event), event.set()) before it
    finished: it has no table."""

class Ocean:
    """An ocean with its population placed, at chronon 1.

    The population and every later chronon are drawn from a generator seeded with seed
    (0..4294967295). After k steps, (chronon, fish_count, shark_count) equals row k + 1 of
    `kelvane-batch --no-stop` with the same seed and settings. The settings are keywords;
    set() changes them between steps, as in the window. Settings that ask for more animals
    than the field holds place fewer, with a UserWarning saying so.

    copy.copy, copy.deepcopy and pickle give an ocean that goes on exactly as this one
    would, generator included. In a notebook an ocean shows itself as a picture of its field.
    """

    def __init__(
        self,
        seed: _Whole,
        *,
        fish_percent: _Whole | None = 50,
        shark_percent: _Whole | None = 3,
        fish_breed: _Whole | None = 6,
        shark_breed: _Whole | None = 12,
        fasting: _Whole | None = 3,
        variant2: _Switch | None = False,
    ) -> None:
        """The settings may still be given by position after the seed, with a
        DeprecationWarning, until the next release."""
    @staticmethod
    def from_layers(
        fish_ages: npt.ArrayLike,
        shark_ages: npt.ArrayLike,
        fasting_counters: npt.ArrayLike | None = None,
        *,
        seed: _Whole,
        chronon: _Whole = 1,
        fish_percent: _Whole | None = 50,
        shark_percent: _Whole | None = 3,
        fish_breed: _Whole | None = 6,
        shark_breed: _Whole | None = 12,
        fasting: _Whole | None = 3,
        variant2: _Switch | None = False,
    ) -> Ocean:
        """An ocean that starts from the given 72 x 72 layers (indexed [y, x]): ages from 1 to
        the breeding age where an animal is, 0 elsewhere; one animal per cell; fasting
        counters below the fasting time under the sharks only (None: 1 under each shark).
        The chronons that follow draw from a generator seeded with `seed`. ValueError names
        the first cell that breaks a rule."""
    @staticmethod
    def from_snapshot(
        path: str | bytes | os.PathLike[str] | os.PathLike[bytes],
        *,
        run: _Whole | None = None,
        chronon: _Whole | None = None,
    ) -> Ocean:
        """The ocean of run `run` (None: the file's only run) at chronon `chronon` (None: the
        run's last snapshot) of a `kelvane-batch --snapshots` file, with the run's seed and
        settings and the generator's stored state: stepped on, it gives the run's next rows.
        OSError when the file cannot be read; ValueError, naming the file, when it is no
        snapshot file or lacks that run or chronon."""
    def to_snapshot(
        self, path: str | bytes | os.PathLike[str] | os.PathLike[bytes], *, run: _Whole = 1
    ) -> None:
        """Writes the ocean as one snapshot of run `run` in the layout of `kelvane-batch
        --snapshots`, generator included; the file is replaced only once complete."""
    def measures(self, *, measure: str | None = None) -> dict[str, Any]:
        """The spatial measures of the field the ocean shows, with its chronon: see
        measure_field; the values of kelvane-batch --measures at that chronon."""
    @overload
    def step(
        self, count: _Whole = 1, *, record: None = None, record_every: None = None
    ) -> None: ...
    @overload
    def step(
        self,
        count: _Whole = 1,
        *,
        record: Callable[[Ocean], Mapping[str, Any]],
        record_every: _Whole | None = 1,
    ) -> Table: ...
    def step(
        self,
        count: _Whole = 1,
        *,
        record: Callable[[Ocean], Mapping[str, Any]] | None = None,
        record_every: _Whole | None = None,
    ) -> Table | None:
        """Computes `count` chronons (0..2147483647) with the interpreter lock released.

        record=f calls f(ocean) now, after every `record_every`-th chronon and at the last one; f
        returns a mapping of names to numbers, and step returns a Table of the chronon and
        those columns.

        Other threads run meanwhile; calls on this ocean from them raise RuntimeError until
        it returns. Ctrl-C ends a long call between two chronons with KeyboardInterrupt.
        cancel() from any thread ends it between two chronons, and it returns normally
        (chronon says how far it got); so does the interpreter exiting.
        """
    def cancel(self) -> None:
        """Ends the step() under way on this ocean, in whichever thread, before its next
        chronon; returns at once. Without a step under way it does nothing."""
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
        """Changes the settings given (the others stay); they act as in the window, from the
        next chronon's settling on: the next step computes that chronon with the settings
        the shown one was computed with (a change after place() acts from the first step),
        the percentages at the next place(). All are checked before any changes."""
    def picture(self, *, cell_size: _Whole = 6) -> npt.NDArray[np.uint8]:
        """The field as the window draws it (fish blue, sharks dark red, white between), each
        cell cell_size pixels (2..32): a new (72 * cell_size + 1)-square array of RGB pixels."""
    def animate(
        self, chronons: _Whole, *, every: _Whole = 1, interval: _Whole = 100, cell_size: _Whole = 6
    ) -> Any:
        """A matplotlib FuncAnimation of the field for the next `chronons` chronons, a frame
        every `every` chronons, computed from a copy (the ocean does not move). Needs
        matplotlib."""
    def _repr_png_(self) -> bytes:
        """The field as a PNG image, which notebooks show."""
    def __copy__(self) -> Ocean: ...
    def __deepcopy__(self, memo: Any) -> Ocean: ...
    @property
    def seed(self) -> int:
        """The seed the ocean's generator was last started from (Ocean() or place(seed))."""
    @property
    def settings(self) -> dict[str, int | bool]:
        """The current settings as a dict, keyed like the constructor's arguments."""
    @property
    def fish_percent(self) -> int: ...
    @property
    def shark_percent(self) -> int: ...
    @property
    def fish_breed(self) -> int: ...
    @property
    def shark_breed(self) -> int: ...
    @property
    def variant2(self) -> bool: ...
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
    def fasting_counters(self) -> npt.NDArray[np.int32]:
        """A new 72 x 72 array of the sharks' fasting counters, indexed [y, x]; 0: no shark."""
    @property
    def fasting(self) -> npt.NDArray[np.int32]:
        """Deprecated: fasting_counters. In the next release the fasting setting."""

class Table(dict[str, npt.NDArray[Any]]):
    """Named numpy columns of equal length, in kelvane-batch's column order: a read-only
    mapping (a dict that refuses changes) of column names to read-only numpy arrays.

    len(table) is the number of rows, as for a DataFrame, and shape (rows, columns);
    table["fish"] or table.fish is a column, table[["fish", "sharks"]] a table of those
    columns; table[mask] (a boolean array, one value a row), table[10:20], table[[0, 5]]
    (row numbers) and head(n) a Table of those rows. pandas.DataFrame(table) or to_pandas()
    makes a DataFrame of copies; dict(table) a dict (that may be changed) of the same
    read-only columns, to_dict(copy=True) one of writable copies. Writing into a column
    raises numpy's ValueError, and so does making it writable; changing the mapping raises
    TypeError.
    """

    @property
    def columns(self) -> tuple[str, ...]:
        """The column names, in order."""
    @property
    def shape(self) -> tuple[int, int]:
        """(rows, columns)."""
    @property
    def chronons(self) -> int:
        """The chronons each run was asked for."""
    @property
    def stop_at_extinction(self) -> bool:
        """Whether the runs stopped at the extinction rule."""
    def __len__(self) -> int:
        """The number of rows."""
    def __getitem__(
        self, key: str | Sequence[str] | slice | Sequence[int] | npt.NDArray[Any]
    ) -> Any:
        """The column with that name (KeyError naming the columns for an unknown one), a
        Table of the columns named in a list, or a Table of the rows a slice, a boolean mask
        or row numbers select."""
    def head(self, rows: int = 5) -> Table:
        """The first `rows` rows (all, if the table has fewer) as a Table."""
    def __getattr__(self, name: str) -> npt.NDArray[Any]:
        """A column by name."""
    def to_pandas(self) -> Any:
        """The table as a pandas DataFrame (needs pandas; the columns are copied)."""
    def to_dict(self, copy: bool = False) -> dict[str, npt.NDArray[Any]]:
        """The columns as a new dict, in order: the read-only arrays themselves, or with
        copy=True writable copies."""
    def _repr_html_(self) -> str:
        """The first rows, the shape and the seed, which notebooks show."""

class SummaryTable(Table):
    """One row per run, as kelvane-batch --summary writes them: run, seed, the settings,
    cycles, end, end_chronon, fish_min, fish_max, fish_mean, sharks_min, sharks_max,
    sharks_mean (the six statistics float, NaN for runs of 100 cycles or fewer)."""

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
    @property
    def seed(self) -> int:
        """The run's seed: run() with it and the settings repeats it."""
    @property
    def settings(self) -> dict[str, int | bool]:
        """The run's settings, keyed like run()'s arguments."""
    @property
    def fish_percent(self) -> int: ...
    @property
    def shark_percent(self) -> int: ...
    @property
    def fish_breed(self) -> int: ...
    @property
    def shark_breed(self) -> int: ...
    @property
    def fasting(self) -> int: ...
    @property
    def variant2(self) -> bool: ...
    def summary(self) -> SummaryTable:
        """The run's row of kelvane-batch --summary: how it ended, settled statistics."""
    def measures(self) -> Table:
        """The run's spatial measures (run() with measure= or measure_every=), one row per
        measured chronon with the columns of kelvane-batch --measures; ValueError without."""
    def records(self) -> Table:
        """What run()'s record function returned, one row per recorded chronon: the run's
        columns (run, seed, the settings), the chronon and its names; ValueError without."""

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
    @property
    def base_seed(self) -> int:
        """The sweep's seed, from which each run's seed is derived."""
    @property
    def seeds(self) -> npt.NDArray[np.uint32]:
        """Each run's seed, in run order."""
    @property
    def runs(self) -> int:
        """The runs of each combination of settings (replicates)."""
    @property
    def settings(self) -> dict[str, tuple[int | bool, ...]]:
        """The values swept, keyed like sweep()'s arguments."""
    def summary(self) -> SummaryTable:
        """One row per run as kelvane-batch --summary writes them."""
    def measures(self) -> Table:
        """The runs' spatial measures (sweep() with measure= or measure_every=), one row per
        run and measured chronon with the columns of kelvane-batch --measures."""
    def records(self) -> Table:
        """What sweep()'s record function returned, one row per run and recorded chronon:
        the run's columns (run, seed, the settings), the chronon and its names."""
    def stats(self) -> dict[str, npt.NDArray[Any]]:
        """The statistics of the sweep's replicates: stats(self), with measures=self.measures()
        when the sweep measured."""

def stats(table: Any, *, measures: Any = None) -> dict[str, npt.NDArray[Any]]:
    """The statistics of a sweep's replicates, one row per combination: the columns of
    kelvane-batch --stats (counts and parameters as integers, the rest as floats, NaN where
    the file has an empty cell). `table` is a SweepTable or a mapping of its columns;
    `measures`, the same runs' measures table, adds the columns of their settled means."""

def sample(
    method: Literal["lhs", "sobol"],
    n: _Whole,
    *,
    seed: _Whole | None = None,
    fish_percent: _WholeValues | None = None,
    shark_percent: _WholeValues | None = None,
    fish_breed: _WholeValues | None = None,
    shark_breed: _WholeValues | None = None,
    fasting: _WholeValues | None = None,
    variant2: _SwitchValues | None = None,
) -> dict[str, npt.NDArray[Any]]:
    """The design of a sample over the values given, a column per setting and a row per
    combination: the rows kelvane-batch --sample METHOD:N --write-design FILE writes with the
    same seed and values. "lhs" is a Latin hypercube drawn from seed, "sobol" the Sobol
    sequence's first n points."""

def sensitivity(
    method: Literal["sobol", "morris"],
    n: _Whole,
    *,
    seed: _Whole | None = None,
    chronons: _Whole = 1000,
    runs: _Whole = 1,
    threads: _Whole | None = None,
    stop_at_extinction: _Switch = True,
    fish_percent: _WholeValues | None = None,
    shark_percent: _WholeValues | None = None,
    fish_breed: _WholeValues | None = None,
    shark_breed: _WholeValues | None = None,
    fasting: _WholeValues | None = None,
    variant2: _SwitchValues | None = None,
    progress: bool | Callable[[int, int], object] | None = None,
    stop: _StopToken | None = None,
    executor: concurrent.futures.Executor | None = None,
) -> dict[str, npt.NDArray[Any]]:
    """Which settings given as sequences decide the outcomes of the statistics table: the
    indices kelvane-batch --sensitivity METHOD:N --indices FILE writes with the same seed,
    values, chronons and runs, one row per outcome and varied setting. "sobol": outcome,
    parameter, S1, S1_low, S1_high, ST, ST_low, ST_high (95 % bootstrap intervals);
    "morris": outcome, parameter, mu, mu_star, sigma. NaN where an outcome has no index. The
    study's combinations run as sweep(design=...) runs them."""

def measure_field(
    fish_ages: npt.ArrayLike, shark_ages: npt.ArrayLike, *, measure: str | None = None
) -> dict[str, Any]:
    """The spatial measures of a square field (1 to 73 cells a side, indexed [y, x]; 0 no
    animal) on the torus: patches of fish and sharks (4-neighbourhood) with their sizes,
    size bins and labels, fish-shark contacts per shark, and g(r) fish-fish, shark-shark and
    fish-shark for r = 1..36 in Chebyshev shells (1 for a random field). `measure`: 'patches',
    'pairs', 'interface', a comma-separated list of them or 'all' (None)."""

def run(
    seed: _Whole | None,
    chronons: _Whole,
    *,
    fish_percent: _Whole | None = 50,
    shark_percent: _Whole | None = 3,
    fish_breed: _Whole | None = 6,
    shark_breed: _Whole | None = 12,
    fasting: _Whole | None = 3,
    variant2: _Switch | None = False,
    stop_at_extinction: _Switch = True,
    measure: str | None = None,
    measure_every: _Whole | None = None,
    record: Callable[[Ocean], Mapping[str, Any]] | None = None,
    record_every: _Whole | None = None,
) -> RunTable:
    """Runs one ocean and returns its counts per cycle, as `kelvane-batch --seed SEED
    --chronons CHRONONS ...` prints them. With stop_at_extinction the run ends at the first
    cycle that shows no fish or a field full of fish. seed None draws one (the table's seed).
    record=f calls f on a copy of the run's ocean at chronon 1, every record_every-th after
    it and the last; the dicts it returns are the columns of table.records()."""

def sweep(
    seed: _Whole | None,
    chronons: _Whole,
    *,
    runs: _Whole = 1,
    threads: _Whole | None = None,
    stop_at_extinction: _Switch = True,
    fish_percent: _WholeValues | None = 50,
    shark_percent: _WholeValues | None = 3,
    fish_breed: _WholeValues | None = 6,
    shark_breed: _WholeValues | None = 12,
    fasting: _WholeValues | None = 3,
    variant2: _SwitchValues | Literal["both"] | None = False,
    progress: bool | Callable[[int, int], object] | None = None,
    stop: _StopToken | None = None,
    executor: concurrent.futures.Executor | None = None,
    measure: str | None = None,
    measure_every: _Whole | None = None,
    record: Callable[[Ocean], Mapping[str, Any]] | None = None,
    record_every: _Whole | None = None,
    on_run: Callable[[int, RunTable], object] | None = None,
    design: Mapping[str, Any] | None = None,
) -> SweepTable:
    """Runs every combination of the settings, each `runs` times, on `threads` threads
    (None or 0: every core), and returns the rows of `kelvane-batch --long` with the same
    options. progress=True shows a tqdm bar, a function is called with (runs finished,
    runs). A table too big for the machine's memory is refused before any run. Ctrl-C stops
    it promptly with KeyboardInterrupt, and setting the stop token (a threading.Event) from
    any thread with Cancelled. With executor (a concurrent.futures.Executor, such as a
    dask.distributed Client's get_executor()) the runs are tasks on it, and the table is the
    same, measures (measure=) included; a run lost with its worker (a killed process) is
    run again. record=f records
    measures of one's own of every run as run() does (table.records()); with an executor f
    must be picklable as it pickles, else TypeError before any run. on_run(run, table) gets
    each run's RunTable (with its records()) in run order as soon as it and the runs before it are done, locally
    and on an executor. seed None draws one (the table's base_seed). runs, threads and
    stop_at_extinction by position still work, with a DeprecationWarning, until the next
    release. design (a dict of columns, a pandas.DataFrame or sample()'s result, a column
    per setting and an optional runs column) runs its rows instead of every combination, as
    kelvane-batch --design FILE runs the same rows; its faults raise ValueError naming the
    row counted from 0."""
