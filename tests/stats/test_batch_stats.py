"""kelvane-batch --stats against statsmodels, scipy and numpy working from the sweep's own
table and summary, on sweeps with extinctions, censoring, one run per combination, runs too
short to settle and runs that end at their first chronon; and the file the same for any
number of threads and when made again from the stored files with --from."""

import math
import os
import subprocess

import numpy as np
import pandas as pd
import pytest
from scipy import special as scipy_special
from statsmodels.stats.proportion import proportion_confint

from reference_stats import oscillation, survfit_median

PARAMETERS = ["fish_percent", "shark_percent", "fish_breed", "shark_breed", "fasting",
              "variant2"]
EVENTS = {"fish_extinct": "fish extinct", "sharks_extinct": "sharks extinct",
          "field_full": "field full of fish", "ran_out": "ran out"}
SETTLING = 100

SWEEPS = {
    "extinctions_and_censoring": ["--seed", 7, "--shark-breed", "3:6", "--fasting", "3,4",
                                  "--runs", 6, "--chronons", 700],
    "one_run_each": ["--seed", 3, "--fish-breed", "2:4", "--shark-breed", "5,9", "--runs", 1,
                     "--chronons", 500],
    "too_short_to_settle": ["--seed", 5, "--shark-breed", "6,8", "--runs", 3, "--chronons", 90],
    "end_at_chronon_one": ["--seed", 9, "--fish-percent", "100", "--runs", 3, "--chronons", 50],
}


def batch(*arguments):
    path = os.environ.get("KELVANE_BATCH")
    if not path:
        pytest.skip("KELVANE_BATCH does not name the batch runner (ctest sets it)")
    return subprocess.run([path, "--quiet", *map(str, arguments)], check=True,
                          capture_output=True, text=True)


@pytest.fixture(scope="module")
def sweeps(tmp_path_factory):
    made = {}
    for name, options in SWEEPS.items():
        folder = tmp_path_factory.mktemp(name)
        files = {kind: folder / f"{kind}.csv" for kind in ("table", "summary", "stats")}
        batch(*options, "-o", files["table"], "--summary", files["summary"],
              "--stats", files["stats"])
        made[name] = (options, files)
    return made


def same(a, b, tolerance=1e-9):
    if a is None or (isinstance(a, float) and math.isnan(a)):
        return b is None or (isinstance(b, float) and math.isnan(b))
    if b is None or (isinstance(b, float) and math.isnan(b)):
        return False
    return math.isclose(a, b, rel_tol=tolerance, abs_tol=tolerance)


def t_critical(df):
    """The two-sided 95 % point of Student's t from the inverse incomplete beta function:
    scipy's t.ppf is off by up to about 4e-10 relative there, which an interval whose end
    lies near 0 magnifies past the tolerance."""
    x = scipy_special.betaincinv(df / 2, 0.5, 0.05)
    return math.sqrt(df * (1 - x) / x)


def moments(values):
    """(mean, sd, low, high) as the file gives them: the mean from one value, the rest from two."""
    x = np.asarray(values, float)
    if len(x) == 0:
        return (None, None, None, None)
    if len(x) == 1:
        return (x.mean(), None, None, None)
    half = t_critical(len(x) - 1) * x.std(ddof=1) / math.sqrt(len(x))
    return (x.mean(), x.std(ddof=1), x.mean() - half, x.mean() + half)


def expected_rows(table, summary):
    rows = []
    for key, runs in summary.groupby(PARAMETERS, sort=False):
        row = dict(zip(PARAMETERS, key))
        n = len(runs)
        row["runs"] = n
        for column, end in EVENTS.items():
            k = int((runs.end == end).sum())
            low, high = proportion_confint(k, n, alpha=0.05, method="wilson")
            row[column] = k
            row[column + "_low"] = 0.0 if k == 0 else low
            row[column + "_high"] = 1.0 if k == n else high
        # Each run's settled means from its rows (the summary rounds them).
        settled = [table[table.run == run].iloc[SETTLING:] for run in runs.run]
        settled = [cycles for cycles in settled if len(cycles) > 0]
        row["settled_runs"] = len(settled)
        for species in ("fish", "sharks"):
            (row[f"{species}_mean"], row[f"{species}_sd"], row[f"{species}_mean_low"],
             row[f"{species}_mean_high"]) = moments([c[species].mean() for c in settled])
        extinct = (runs.end == "fish extinct").to_numpy()
        times = np.where(extinct, runs.end_chronon, runs.cycles).astype(float)
        (row["fish_survival_median"], row["fish_survival_median_low"],
         row["fish_survival_median_high"]) = survfit_median(times, extinct.astype(int))
        periods, amplitudes, lags = [], [], []
        coexisting = {"fish": [], "sharks": [], "period": [], "amplitude": []}
        for run, end in zip(runs.run, runs.end):
            cycles = table[table.run == run]
            fish = cycles.fish.to_numpy()[SETTLING:]
            sharks = cycles.sharks.to_numpy()[SETTLING:]
            period, amplitude, lag = oscillation(fish, sharks)
            if period is not None:
                periods.append(period)
                amplitudes.append(amplitude)
            if lag is not None:
                lags.append(lag)
            if end == "ran out":
                if len(fish) > 0:
                    coexisting["fish"].append(fish.mean())
                    coexisting["sharks"].append(sharks.mean())
                if period is not None:
                    coexisting["period"].append(period)
                    coexisting["amplitude"].append(amplitude)
        row["period_runs"] = len(periods)
        row["period"], row["period_sd"], _, _ = moments(periods)
        row["amplitude"] = np.mean(amplitudes) if amplitudes else None
        row["lag"] = np.mean(lags) if lags else None
        for species in ("fish", "sharks"):
            (row[f"{species}_mean_coexisting"], row[f"{species}_sd_coexisting"],
             row[f"{species}_mean_coexisting_low"],
             row[f"{species}_mean_coexisting_high"]) = moments(coexisting[species])
        row["period_runs_coexisting"] = len(coexisting["period"])
        row["period_coexisting"], row["period_sd_coexisting"], _, _ = moments(
            coexisting["period"])
        row["amplitude_coexisting"] = (np.mean(coexisting["amplitude"])
                                       if coexisting["amplitude"] else None)
        rows.append(row)
    return rows


@pytest.mark.parametrize("name", list(SWEEPS))
def test_every_column_matches_the_independent_figures(sweeps, name):
    _, files = sweeps[name]
    table = pd.read_csv(files["table"])
    summary = pd.read_csv(files["summary"])
    written = pd.read_csv(files["stats"])
    want = expected_rows(table, summary)
    assert len(written) == len(want)
    for got, expected in zip(written.to_dict("records"), want):
        assert list(got) == list(expected) or set(got) == set(expected)
        for column, value in expected.items():
            cell = got[column]
            cell = None if isinstance(cell, float) and math.isnan(cell) else cell
            assert same(cell, value), (name, column, cell, value)


def test_the_study_shows_what_it_should(sweeps):
    """The fixture sweeps are what their names say: otherwise the checks above prove little."""
    stats_of = {name: pd.read_csv(files["stats"]) for name, (_, files) in sweeps.items()}
    mixed = stats_of["extinctions_and_censoring"]
    assert (mixed.fish_extinct > 0).any() and (mixed.ran_out > 0).any()
    assert mixed.fish_survival_median.notna().any() and mixed.period.notna().any()
    assert ((mixed.fish_extinct > 0) & (mixed.fish_extinct < mixed.runs)).any()
    assert (stats_of["one_run_each"].runs == 1).all()
    assert stats_of["too_short_to_settle"].settled_runs.eq(0).all()
    assert stats_of["too_short_to_settle"].period.isna().all()
    assert stats_of["end_at_chronon_one"].field_full.eq(3).all()


@pytest.mark.parametrize("name", ["extinctions_and_censoring", "one_run_each"])
def test_the_file_is_the_same_from_threads_and_from_stored_files(sweeps, name, tmp_path):
    options, files = sweeps[name]
    expected = files["stats"].read_bytes()
    batch(*options, "--threads", 1, "-o", tmp_path / "t.csv", "--stats", tmp_path / "one.csv")
    assert (tmp_path / "one.csv").read_bytes() == expected
    batch("--from", files["table"], "--summary", files["summary"], "--stats",
          tmp_path / "from.csv")
    assert (tmp_path / "from.csv").read_bytes() == expected
    batch("--from", files["table"], "--stats", tmp_path / "table-only.csv")
    assert (tmp_path / "table-only.csv").read_bytes() == expected
