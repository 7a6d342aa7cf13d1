"""The oscillation of one run as README defines it, worked out with scipy and numpy alone: the
independent side of the statistics' checks."""

import math

import numpy as np
from scipy import signal


def still(counts):
    """Whether nothing is left of the counts once their least-squares line is taken off."""
    return np.abs(signal.detrend(counts)).max() <= 1e-9 * max(1.0, np.abs(counts).max())


def oscillation(fish, sharks):
    """(period, amplitude, lag) of the counts, None for what the series does not show."""
    fish = np.asarray(fish, float)
    sharks = np.asarray(sharks, float)
    n = len(fish)
    if n < 4 or still(fish):
        return None, None, None
    size = 1 << math.ceil(math.log2(4 * n))
    frequencies, power = signal.periodogram(fish, detrend="linear", nfft=size)
    peak = int(np.argmax(power[1:-1])) + 1  # neither the mean nor the Nyquist bin
    period = 1 / frequencies[peak]
    # A peak at either edge of the bins searched, or fewer than three cycles, is no cycle.
    if peak in (1, len(power) - 2) or 3 * period > n:
        return None, None, None
    window = round(period)
    windows = fish[: n // window * window].reshape(-1, window)
    amplitude = float(np.mean(windows.max(axis=1) - windows.min(axis=1)))
    if still(sharks):
        return period, amplitude, None
    correlation = signal.correlate(signal.detrend(sharks), signal.detrend(fish), mode="full")
    lags = signal.correlation_lags(n, n, mode="full")
    near = np.abs(lags) <= math.floor(period / 2)
    return period, amplitude, int(lags[near][np.argmax(correlation[near])])


def _half_time(times, values):
    """findq of R's survival package (quantile.survfit) at one half: where the rising curve
    `values` (1 - S, or 1 - a band; NaN where undefined) at the distinct `times` reaches 0.5."""
    tol = math.sqrt(np.finfo(float).eps)
    xs, ys = [0.0], [0.0]
    for t, v in zip(times, values):
        seen = any(math.isnan(y) for y in ys) if math.isnan(v) else v in ys
        if not seen:
            xs.append(float(t))
            ys.append(v)
    defined = [y for y in ys if not math.isnan(y)]
    if max(defined) < 0.5:
        return None

    def least(shift):
        found = [k for k, y in enumerate(ys) if not math.isnan(y) and y + shift >= 0.5]
        return min(found, key=lambda k: ys[k]) if found else None

    first, past = least(tol), least(-tol)
    if not math.isnan(ys[-1]) and abs(0.5 - ys[-1]) < tol and first is not None:
        return (xs[first] + float(times[-1])) / 2
    if first is None or past is None:
        return None
    return (xs[first] + xs[past]) / 2


def survfit_median(times, events, z=1.959963984540054):
    """(median, low, high) of the Kaplan-Meier curve as R's survfit(conf.type = "log-log")
    and quantile() give them, None for what they leave empty."""
    times = np.asarray(times, float)
    events = np.asarray(events, int)
    distinct = np.unique(times)
    at_risk = len(times)
    s, greenwood = 1.0, 0.0
    curve, lower, upper = [], [], []
    for t in distinct:
        d = int(events[times == t].sum())
        gone = int((times == t).sum())
        if d > 0:
            s *= 1 - d / at_risk
            greenwood = greenwood + d / (at_risk * (at_risk - d)) if d < at_risk else math.nan
            s = s if d < at_risk else 0.0
        at_risk -= gone
        curve.append(1 - s)
        if 0 < s < 1 and not math.isnan(greenwood):
            se = math.sqrt(greenwood)
            centre = math.log(-math.log(s))
            bands = [math.exp(-math.exp(centre + sign * z * se / math.log(s))) for sign in (1, -1)]
            lower.append(1 - min(bands))
            upper.append(1 - max(bands))
        else:
            lower.append(math.nan)
            upper.append(math.nan)
    return (_half_time(distinct, curve), _half_time(distinct, lower),
            _half_time(distinct, upper))
