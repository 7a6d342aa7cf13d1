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
    if 2 * period > n:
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
