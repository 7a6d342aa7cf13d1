"""The spatial measures of a field against independent computations: patches against
scipy.ndimage's labelling of the field tiled 3 x 3 and folded back onto the torus, the pair
correlation against every pair of cells counted with numpy, on random and hand-made fields."""

import numpy as np
import pytest
from scipy import ndimage

import kelvane

RADII = 36


def torus_labels(mask):
    """The patches of `mask` on the torus, numbered from 1 in the order of their first cell
    row by row: scipy labels the field tiled 3 x 3 (4-neighbourhood); the copies of one cell
    join their labels, and a patch of the torus is a class of joined labels."""
    n = mask.shape[0]
    tiled, count = ndimage.label(np.tile(mask, (3, 3)))
    parent = list(range(count + 1))

    def root(a):
        while parent[a] != a:
            parent[a] = parent[parent[a]]
            a = parent[a]
        return a

    for y in range(n):
        for x in range(n):
            copies = {int(tiled[y + i * n, x + j * n]) for i in range(3) for j in range(3)}
            first = copies.pop()
            for other in copies:
                parent[root(other)] = root(first)
    labels = np.zeros_like(mask, dtype=np.int32)
    numbers = {}
    for y in range(n):
        for x in range(n):
            if mask[y, x]:
                labels[y, x] = numbers.setdefault(root(int(tiled[y + n, x + n])), len(numbers) + 1)
    return labels


def pair_counts(a, b, n):
    """Ordered pairs (p of a, q of b, p != q) at each Chebyshev distance on the torus."""
    pa, pb = np.argwhere(a), np.argwhere(b)
    counts = np.zeros(n // 2 + 1, dtype=np.int64)
    if len(pa) and len(pb):
        d = np.abs(pa[:, None, :] - pb[None, :, :])
        d = np.minimum(d, n - d).max(axis=2)
        counts += np.bincount(d.ravel(), minlength=n // 2 + 1)
    counts[0] = 0  # a cell with itself
    return counts


def expected_g(a, b, n, same):
    """g(r), r = 1 .. 36, counted directly: pairs over the mean of a field placed at random."""
    counts = pair_counts(a, b, n)
    shells = pair_counts(np.ones((n, n), bool), np.ones((n, n), bool), n) / (n * n)
    na, nb = int(a.sum()), int(b.sum()) - (1 if same else 0)
    g = np.full(RADII, np.nan)
    for r in range(1, min(RADII, n // 2) + 1):
        mean = na * nb * shells[r] / (n * n - 1)
        if mean > 0:
            g[r - 1] = counts[r] / mean
    return g


def contacts_per_shark(fish, sharks):
    pairs = 0
    for axis in (0, 1):
        turned_fish, turned_sharks = np.roll(fish, -1, axis), np.roll(sharks, -1, axis)
        pairs += int((fish & turned_sharks).sum() + (sharks & turned_fish).sum())
    return pairs / sharks.sum() if sharks.sum() else np.nan


def layers(kind):
    """Ages as measure_field takes them for a field of kinds (0 empty, 1 fish, 2 shark)."""
    return (kind == 1).astype(np.uint8) * 3, (kind == 2).astype(np.uint8) * 5


def random_field(n, fish, sharks, seed):
    return np.random.default_rng(seed).choice(3, size=(n, n), p=[1 - fish - sharks, fish, sharks])


def crossing_both_edges(n):
    kind = np.zeros((n, n), np.int64)
    kind[0, 0] = kind[0, n - 1] = kind[n - 1, 0] = kind[n - 1, n - 1] = 1  # one patch of 4
    kind[n // 2, :] = 2  # a ring of sharks closing on itself
    kind[:, 2] = np.where(kind[:, 2] == 0, 1, kind[:, 2])  # a column of fish cut by the ring
    return kind


def checkerboard(n):
    return ((np.add.outer(np.arange(n), np.arange(n)) % 2) + 1).astype(np.int64)


FIELDS = {
    "random 72, dense fish": random_field(72, 0.55, 0.15, 1),
    "random 72, sparse": random_field(72, 0.1, 0.05, 2),
    "random 9": random_field(9, 0.4, 0.3, 3),
    "random 2": random_field(2, 0.5, 0.25, 4),
    "patch crossing both edges": crossing_both_edges(12),
    "full of fish": np.ones((8, 8), np.int64),
    "full of sharks": np.full((72, 72), 2, np.int64),
    "empty": np.zeros((72, 72), np.int64),
    "checkerboard, even edge": checkerboard(10),
    "checkerboard, odd edge (joins across the wrap)": checkerboard(7),
    "one cell": np.ones((1, 1), np.int64),
}


@pytest.mark.parametrize("name", FIELDS)
def test_patches_equal_scipys_labelling_folded_onto_the_torus(name):
    kind = FIELDS[name]
    m = kelvane.measure_field(*layers(kind))
    for species, value in (("fish", 1), ("shark", 2)):
        expected = torus_labels(kind == value)
        np.testing.assert_array_equal(m[species + "_labels"], expected, err_msg=species)
        sizes = np.bincount(expected.ravel())[1:]
        assert m[species + "_patches"] == len(sizes)
        assert m[species + "_patch_max"] == (sizes.max() if len(sizes) else 0)
        if len(sizes):
            assert m[species + "_patch_mean"] == pytest.approx(sizes.mean())
        else:
            assert np.isnan(m[species + "_patch_mean"])
        bins = np.bincount(np.floor(np.log2(sizes)).astype(int), minlength=13) if len(sizes) \
            else np.zeros(13, int)
        np.testing.assert_array_equal(m[species + "_bins"], bins, err_msg=species)
    np.testing.assert_array_equal(m["bin_lower"], 2 ** np.arange(13))


def test_the_hand_made_fields_have_the_patches_they_were_made_with():
    m = kelvane.measure_field(*layers(crossing_both_edges(12)))
    # The four corners touch across both edges: one patch of 4. The column of fish, cut by
    # the ring of sharks at row 6, closes round the top and bottom edges: one patch of 11.
    assert sorted(np.bincount(m["fish_labels"].ravel())[1:]) == [4, 11]
    assert m["shark_patches"] == 1 and m["shark_patch_max"] == 12
    assert kelvane.measure_field(*layers(checkerboard(10)))["fish_patches"] == 50
    assert kelvane.measure_field(*layers(checkerboard(7)))["fish_patch_max"] > 1
    full = kelvane.measure_field(*layers(FIELDS["full of sharks"]))
    assert (full["shark_patches"], full["shark_patch_max"], full["fish_patches"]) == (1, 5184, 0)


@pytest.mark.parametrize("name", [n for n in FIELDS if FIELDS[n].shape[0] <= 12] +
                         ["random 72, sparse"])
def test_pair_correlation_and_interface_equal_a_direct_count(name):
    kind = FIELDS[name]
    n = kind.shape[0]
    fish, sharks = kind == 1, kind == 2
    m = kelvane.measure_field(*layers(kind))
    np.testing.assert_allclose(m["g_ff"], expected_g(fish, fish, n, True), rtol=1e-12)
    np.testing.assert_allclose(m["g_ss"], expected_g(sharks, sharks, n, True), rtol=1e-12)
    np.testing.assert_allclose(m["g_fs"], expected_g(fish, sharks, n, False), rtol=1e-12)
    np.testing.assert_array_equal(m["radius"], np.arange(1, RADII + 1))
    np.testing.assert_allclose(m["contacts_per_shark"], contacts_per_shark(fish, sharks))


def test_pair_correlation_of_uniformly_random_fields_is_one_within_its_interval():
    rng = np.random.default_rng(20261214)
    g = {"g_ff": [], "g_ss": [], "g_fs": []}
    for _ in range(24):
        kind = rng.choice(3, size=(72, 72), p=[0.6, 0.3, 0.1])
        m = kelvane.measure_field(*layers(kind), measure="pairs")
        for key in g:
            g[key].append(m[key])
    for key, values in g.items():
        values = np.array(values)
        mean = values.mean(axis=0)
        half = 4 * values.std(axis=0, ddof=1) / np.sqrt(len(values))
        assert np.all(np.abs(mean - 1) <= half), (key, mean, half)


def test_a_clustered_field_is_told_from_a_random_one():
    kind = np.zeros((72, 72), np.int64)
    kind[10:30, 10:30] = 1  # one shoal
    kind[30:34, 10:30] = 2  # a front along its lower edge
    m = kelvane.measure_field(*layers(kind))
    assert m["g_ff"][0] > 5 and m["g_ff"][-1] == 0
    assert m["g_fs"][0] > 1 and m["g_fs"][-1] == 0 and m["contacts_per_shark"] == pytest.approx(20 / 80)


def test_an_ocean_measures_the_field_it_shows():
    ocean = kelvane.Ocean(7)
    ocean.step(40)
    m = ocean.measures()
    assert m["chronon"] == ocean.chronon
    given = kelvane.measure_field(ocean.fish_ages, ocean.shark_ages)
    for key, value in given.items():
        np.testing.assert_array_equal(m[key], value, err_msg=key)
    assert m["fish"] == ocean.fish_count and m["sharks"] == ocean.shark_count
    only = ocean.measures(measure="interface")
    assert set(only) == {"fish", "sharks", "contacts_per_shark", "chronon"}


@pytest.mark.parametrize("call, error, words", [
    (lambda: kelvane.measure_field(np.zeros((4, 5)), np.zeros((4, 5))), ValueError, "square"),
    (lambda: kelvane.measure_field(np.zeros((74, 74)), np.zeros((74, 74))), ValueError, "73"),
    (lambda: kelvane.measure_field(np.zeros((4, 4)), np.zeros((5, 5))), ValueError, "shape"),
    (lambda: kelvane.measure_field(np.zeros(16), np.zeros(16)), ValueError, "square"),
    (lambda: kelvane.measure_field(np.zeros((4, 4)), np.zeros((4, 4)), measure="shoals"),
     ValueError, "'shoals' is no measure"),
    (lambda: kelvane.measure_field(np.zeros((4, 4)), np.zeros((4, 4)), measure=3),
     TypeError, "measure must be a str"),
    (lambda: kelvane.Ocean(1).measures(mesure="pairs"), TypeError, "mesure"),
])
def test_a_field_or_a_measure_that_cannot_be_measured_is_refused_naming_it(call, error, words):
    with pytest.raises(error, match=words):
        call()
