"""The statistics against independent implementations: statsmodels' Wilson interval and
Kaplan-Meier curve, scipy's periodogram, correlation and t quantiles, numpy's moments. The
C++ side answers through the stats_probe driver (its path in KELVANE_STATS_PROBE)."""

import math
import os
import shutil
import subprocess

import numpy as np
import pytest
from scipy import stats
from statsmodels.duration.survfunc import SurvfuncRight
from statsmodels.stats.proportion import proportion_confint

from reference_stats import oscillation, survfit_median


def probe(mode, text):
    path = os.environ.get("KELVANE_STATS_PROBE")
    if not path:
        pytest.skip("KELVANE_STATS_PROBE does not name the probe (ctest sets it)")
    done = subprocess.run([path, mode], input=text, capture_output=True, text=True, check=True)
    return [[float(v) for v in line.split()] for line in done.stdout.splitlines()]


def same(a, b, tolerance=1e-12):
    """Equal to a relative tolerance, NaN (no value) equal to NaN."""
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return math.isclose(a, b, rel_tol=tolerance, abs_tol=tolerance)


def test_wilson_interval_matches_statsmodels():
    cases = [(0, 1), (1, 1), (0, 2), (1, 2), (0, 50), (50, 50), (3, 50), (25, 50), (49, 50),
             (1, 1000), (999, 1000), (7, 13)]
    answers = probe("wilson", "".join(f"{k} {n}\n" for k, n in cases))
    for (k, n), (low, high) in zip(cases, answers):
        want_low, want_high = proportion_confint(k, n, alpha=0.05, method="wilson")
        assert same(low, max(0.0, want_low)), (k, n)
        assert same(high, min(1.0, want_high)), (k, n)


@pytest.mark.parametrize("values", [
    [5.0, 7.0],
    [2591.5, 2604.25, 2588.0, 2610.75, 2599.5],
    list(np.random.default_rng(1).normal(1e6, 3.0, 200)),  # large and close together
    [42.0, 42.0, 42.0],
])
def test_mean_and_t_interval_match_numpy_and_scipy(values):
    [[count, mean, sd, low, high]] = probe("mean", " ".join(repr(v) for v in values))
    x = np.array(values)
    half = stats.t.ppf(0.975, len(x) - 1) * x.std(ddof=1) / math.sqrt(len(x))
    assert count == len(x)
    assert same(mean, x.mean())
    assert same(sd, x.std(ddof=1), 1e-9) or abs(sd - x.std(ddof=1)) < 1e-9
    # scipy's and Boost's t quantiles agree to about 1e-10.
    assert same(low, x.mean() - half, 1e-9)
    assert same(high, x.mean() + half, 1e-9)


def test_one_value_has_a_mean_and_no_spread():
    [[count, mean, sd, low, high]] = probe("mean", "17.5")
    assert (count, mean) == (1, 17.5)
    assert math.isnan(sd) and math.isnan(low) and math.isnan(high)


def survival_fixtures():
    rng = np.random.default_rng(22)
    fixtures = {
        "censoring_and_ties": ([2, 3, 3, 3, 5, 6, 8], [1, 1, 1, 0, 0, 1, 0]),
        "all_events": ([4, 9, 9, 12, 30], [1, 1, 1, 1, 1]),
        "none": ([100, 100, 100], [0, 0, 0]),
        "one_run": ([7], [1]),
        "chronon_one": ([1, 1, 1, 500], [1, 1, 1, 0]),
    }
    for k in range(6):
        # Extinction times of a few runs among many cut off at a horizon, like a sweep.
        n = int(rng.integers(10, 120))
        times = rng.geometric(1 / rng.uniform(200, 3000), n) + 1
        horizon = int(rng.integers(300, 2000))
        events = (times <= horizon).astype(int)
        fixtures[f"random_{k}"] = (list(np.minimum(times, horizon)), list(events))
    return fixtures


@pytest.mark.parametrize("name", list(survival_fixtures()))
def test_kaplan_meier_matches_statsmodels(name):
    times, events = survival_fixtures()[name]
    answers = probe("survival", "".join(f"{t} {e}\n" for t, e in zip(times, events)))
    (median, low, high), steps = answers[0], answers[1:]
    curve = SurvfuncRight(np.array(times, float), np.array(events, float))
    assert [s[0] for s in steps] == list(curve.surv_times)
    for (_, survival, error), want, want_error in zip(steps, curve.surv_prob, curve.surv_prob_se):
        assert same(survival, want)
        assert same(error, want_error, 1e-10)
    # The median and its interval as R's survfit(conf.type = "log-log") gives them
    # (survfit_median, checked against R itself below where R is installed).
    want = survfit_median(times, events)
    assert same(median, want[0] if want[0] is not None else math.nan)
    assert same(low, want[1] if want[1] is not None else math.nan)
    assert same(high, want[2] if want[2] is not None else math.nan)


def test_the_median_port_matches_r_on_the_fixtures():
    """survfit_median against R's survival package itself, when Rscript has it."""
    script = ["library(survival)"]
    fixtures = survival_fixtures()
    for times, events in fixtures.values():
        script.append(f"q <- quantile(survfit(Surv(c({','.join(map(str, times))}), "
                      f"c({','.join(map(str, events))})) ~ 1, conf.type = 'log-log'), 0.5)")
        script.append("cat(q$quantile, q$lower, q$upper, '\\n')")
    if shutil.which("Rscript") is None:
        pytest.skip("Rscript is missing")
    done = subprocess.run(["Rscript", "-e", "\n".join(script)], capture_output=True, text=True)
    if "there is no package called" in done.stderr:
        pytest.skip("R has no survival package (Debian's r-cran-survival)")
    assert done.returncode == 0, done.stderr
    for (name, (times, events)), line in zip(fixtures.items(), done.stdout.splitlines()):
        r = [None if v == "NA" else float(v) for v in line.split()]
        assert list(survfit_median(times, events)) == pytest.approx(r, rel=1e-12), name


def oscillation_fixtures():
    rng = np.random.default_rng(7)
    fixtures = {}
    for k in range(8):
        n = int(rng.integers(150, 3000))
        period = rng.uniform(20, n / 4)
        t = np.arange(n)
        phase = rng.uniform(0, 2 * np.pi)
        lag = rng.uniform(-period / 4, period / 3)
        fish = (rng.uniform(500, 3000) - rng.uniform(-0.5, 0.5) * t
                + rng.uniform(100, 800) * np.sin(2 * np.pi * t / period + phase)
                + rng.normal(0, 40, n))
        sharks = (rng.uniform(100, 600)
                  + rng.uniform(30, 200) * np.sin(2 * np.pi * (t - lag) / period + phase)
                  + rng.normal(0, 15, n))
        fixtures[f"noisy_cycle_{k}"] = (np.rint(fish).astype(int), np.rint(sharks).astype(int))
    # Sharp crests over flat troughs, as when the sharks crash.
    t = np.arange(1200)
    fixtures["crests"] = ((2000 + 1500 * np.abs(np.sin(np.pi * t / 83)) ** 6).astype(int),
                          (300 + 200 * np.abs(np.sin(np.pi * (t - 20) / 83)) ** 6).astype(int))
    return fixtures


@pytest.mark.parametrize("name", list(oscillation_fixtures()))
def test_period_amplitude_and_lag_match_scipy(name):
    fish, sharks = oscillation_fixtures()[name]
    [[period, amplitude, lag]] = probe(
        "oscillation", " ".join(map(str, fish)) + "\n" + " ".join(map(str, sharks)) + "\n")
    want_period, want_amplitude, want_lag = oscillation(fish, sharks)
    assert want_period is not None and want_lag is not None  # the fixtures do oscillate
    assert same(period, want_period)
    assert same(amplitude, want_amplitude)
    assert lag == want_lag


def test_series_without_a_cycle_give_nothing():
    # The few settled counts of a run whose sharks died out (they peak next to the Nyquist
    # bin), a bend with no cycle (it peaks at the longest period), two cycles only.
    t = np.arange(600)
    bend = list((3000 + 0.01 * (t - 300) ** 2).astype(int))
    two = list((2000 + 500 * np.sin(2 * np.pi * t / 280)).astype(int))
    for fish, sharks in [([5184] * 300, [0] * 300), ([9, 3, 9], [1, 2, 1]), ([], []),
                         ([5181, 5183, 5182, 5184, 5184], [3, 1, 2, 0, 0]),
                         (bend, [100] * 600), (two, two)]:
        assert oscillation(fish, sharks) == (None, None, None)
        [[period, amplitude, lag]] = probe(
            "oscillation", " ".join(map(str, fish)) + "\n" + " ".join(map(str, sharks)) + "\n")
        assert math.isnan(period) and math.isnan(amplitude) and math.isnan(lag)
