"""The ocean as numpy arrays: shape, type, orientation, agreement with the counts, and
settings changed between steps."""

import csv
from pathlib import Path

import numpy as np
import pytest

import kelvane

EDGE = kelvane.FIELD_EDGE


def mersenne_words(seed, count):
    """The first words of std::mt19937 seeded with `seed` (numpy's legacy generator is the
    same twister with the same seeding)."""
    return np.random.RandomState(seed).randint(0, 2**32, size=count, dtype=np.uint64)


def draw(word, n):
    """A word mapped to 0 .. n - 1 as the ocean's generator maps it."""
    return int((int(word) * n) >> 32)


@pytest.fixture
def ocean():
    stepped = kelvane.Ocean(2718)
    stepped.step(40)
    return stepped


@pytest.mark.parametrize("layer, dtype", [("fish_ages", np.uint8), ("shark_ages", np.uint8),
                                          ("fasting_counters", np.int32)])
def test_layers_are_field_sized_arrays_of_their_type(ocean, layer, dtype):
    array = getattr(ocean, layer)
    assert array.shape == (EDGE, EDGE)
    assert array.dtype == dtype
    assert array.flags.c_contiguous


def test_counts_equal_the_occupied_cells_as_the_ocean_goes_on():
    ocean = kelvane.Ocean(5, shark_percent=10, fasting=5)
    for _ in range(30):
        fish, sharks, fasting = ocean.fish_ages, ocean.shark_ages, ocean.fasting_counters
        assert np.count_nonzero(fish) == ocean.fish_count
        assert np.count_nonzero(sharks) == ocean.shark_count
        assert not np.any((fish != 0) & (sharks != 0)), "a cell shows one animal"
        assert not np.any(fasting[sharks == 0]), "a fasting counter only where a shark is"
        assert ocean.shark_count == 0 or np.any(fasting[sharks != 0])
        ocean.step(3)


def test_ages_stay_within_the_breeding_ages():
    ocean = kelvane.Ocean(11, fish_breed=4, shark_breed=7)
    for _ in range(20):
        assert ocean.fish_ages.max() <= 4
        assert ocean.shark_ages.max() <= 7
        ocean.step()


def test_layers_are_indexed_y_then_x():
    # The first fish is placed at column x and row y drawn from the seed's first two words,
    # with an age from the third; in a sparse field it shows the orientation.
    seed, breed = 4242, 9
    words = mersenne_words(seed, 3)
    x, y = draw(words[0], EDGE), draw(words[1], EDGE)
    age = draw(words[2], breed) + 1
    shown_age = 1 if age == breed else age  # an age that reached the breeding age starts again
    fish = kelvane.Ocean(seed, fish_percent=1, fish_breed=breed).fish_ages
    assert x != y, "the seed's first fish must lie off the diagonal"
    assert fish[y, x] == shown_age
    assert fish[x, y] == 0, "the transposed cell holds no fish in this sparse field"


def test_layers_are_copies_that_outlive_the_ocean(ocean):
    fish = ocean.fish_ages
    before = fish.copy()
    fish[:] = 0
    assert np.array_equal(ocean.fish_ages, before), "writing a copy leaves the ocean alone"
    ocean.step()
    del ocean
    assert fish.sum() == 0  # still ours, still readable


def test_placement_follows_the_percentages():
    ocean = kelvane.Ocean(1, fish_percent=30, shark_percent=5)
    cells = EDGE * EDGE
    assert (ocean.chronon, ocean.fish_count, ocean.shark_count) == (
        1, cells * 30 // 100, cells * 5 // 100)
    crowded = kelvane.Ocean(1, fish_percent=100, shark_percent=50)
    assert (crowded.fish_count, crowded.shark_count) == (cells, 0)
    assert crowded.extinct


def test_fasting_and_variant2_set_before_the_first_step_equal_a_batch_run(batch):
    # Neither setting takes part in the placement, so setting them on a placed ocean must
    # give the run that starts with them.
    _, rows = batch("--seed", 64, "--chronons", 120, "--no-stop", "--fasting", 6, "--variant2")
    ocean = kelvane.Ocean(64)
    ocean.set(fasting=6, variant2=True)
    shown = [(ocean.chronon, ocean.fish_count, ocean.shark_count)]
    for _ in range(119):
        ocean.step()
        shown.append((ocean.chronon, ocean.fish_count, ocean.shark_count))
    assert shown == rows


def counts_after(ocean, steps):
    result = []
    for _ in range(steps):
        ocean.step()
        result.append((ocean.fish_count, ocean.shark_count))
    return result


@pytest.mark.parametrize("change", [{"fish_breed": 2}, {"shark_breed": 3}, {"fasting": 1},
                                    {"variant2": True}])
def test_a_change_between_steps_acts_from_the_next_step(change):
    changed, unchanged = kelvane.Ocean(17), kelvane.Ocean(17)
    changed.step(25)
    unchanged.step(25)
    changed.set(**change)
    assert (changed.fish_count, changed.shark_count) == (
        unchanged.fish_count, unchanged.shark_count), "setting alone changes nothing shown"
    assert counts_after(changed, 10) != counts_after(unchanged, 10)
    assert changed.settings == {**unchanged.settings, **change}


def rule_changes():
    """The cases of tests/support/rule_changes.csv, which the window's cycle, the model's
    own loop and the page show too: a seed, a setting changed once chronon `after` is shown (after the
    placement when it is 1), and the rows shown."""
    cases = {}
    with open(Path(__file__).parent.parent / "support" / "rule_changes.csv",
              newline="") as table:
        for row in csv.DictReader(table):
            key = (int(row["seed"]), int(row["after"]), row["setting"], int(row["value"]))
            cases.setdefault(key, []).append(
                (int(row["chronon"]), int(row["fish"]), int(row["sharks"])))
    return [pytest.param(*key, rows, id=f"{key[2]}-after-{key[1]}")
            for key, rows in cases.items()]


@pytest.mark.parametrize("seed, after, setting, value, rows", rule_changes())
def test_a_change_between_chronons_acts_from_the_chronon_it_acts_from_in_the_window(
        seed, after, setting, value, rows):
    ocean = kelvane.Ocean(seed)
    shown = [(ocean.chronon, ocean.fish_count, ocean.shark_count)]
    while ocean.chronon < rows[-1][0]:
        if ocean.chronon == after:
            switch = isinstance(ocean.settings[setting], bool)  # the table writes 0 and 1
            ocean.set(**{setting: bool(value) if switch else value})
        ocean.step()
        shown.append((ocean.chronon, ocean.fish_count, ocean.shark_count))
    assert shown == rows


def test_a_change_undone_before_the_next_step_leaves_the_run_as_it_was():
    changed, unchanged = kelvane.Ocean(23), kelvane.Ocean(23)
    changed.step(10)
    unchanged.step(10)
    changed.set(fish_breed=2, shark_breed=3, fasting=9, variant2=True)
    changed.set(**unchanged.settings)
    assert counts_after(changed, 20) == counts_after(unchanged, 20)


def test_percentages_act_at_the_next_placement():
    ocean = kelvane.Ocean(3)
    ocean.step(5)
    shown = (ocean.fish_count, ocean.shark_count)
    ocean.set(fish_percent=10, shark_percent=1)
    assert (ocean.fish_count, ocean.shark_count) == shown
    ocean.place()
    assert (ocean.chronon, ocean.fish_count, ocean.shark_count) == (
        1, EDGE * EDGE * 10 // 100, EDGE * EDGE // 100)


def test_place_with_a_seed_starts_that_run_again():
    ocean = kelvane.Ocean(1, fish_breed=4)
    ocean.step(30)
    ocean.place(seed=99)
    fresh = kelvane.Ocean(99, fish_breed=4)
    assert np.array_equal(ocean.fish_ages, fresh.fish_ages)
    assert counts_after(ocean, 15) == counts_after(fresh, 15)


def test_place_without_a_seed_draws_on():
    ocean = kelvane.Ocean(1)
    first = ocean.fish_ages
    ocean.place()
    assert ocean.chronon == 1
    assert not np.array_equal(ocean.fish_ages, first)


def test_a_refused_change_changes_nothing():
    ocean = kelvane.Ocean(1)
    before = ocean.settings
    with pytest.raises(ValueError, match="fasting"):
        ocean.set(fish_breed=3, fasting=0)
    assert ocean.settings == before


def test_extinct_marks_the_chronon_at_which_a_run_stops():
    table = kelvane.run(99, 500, fish_percent=2, shark_percent=60)
    ocean = kelvane.Ocean(99, fish_percent=2, shark_percent=60)
    ocean.step(len(table) - 2)
    assert not ocean.extinct
    ocean.step()
    assert ocean.extinct and ocean.fish_count == 0


def old_fish(ocean):
    return {"old_fish": int((ocean.fish_ages > 3).sum()), "sharks": ocean.shark_count}


@pytest.mark.parametrize("count, every, chronons", [
    (10, 1, list(range(1, 12))),
    (100, 30, [1, 31, 61, 91, 101]),
    (60, 30, [1, 31, 61]),
    (0, 5, [1]),
])
def test_step_records_a_measure_of_ones_own_as_a_loop_would(count, every, chronons):
    ocean, looped = kelvane.Ocean(5), kelvane.Ocean(5)
    table = ocean.step(count, record=old_fish, record_every=every)
    expected = []
    for chronon in chronons:
        looped.step(chronon - looped.chronon)
        expected.append(old_fish(looped))
    assert table.columns == ("chronon", "old_fish", "sharks")
    assert list(table.chronon) == chronons and ocean.chronon == count + 1
    assert [{"old_fish": o, "sharks": s} for o, s in zip(table.old_fish, table.sharks)] == expected


@pytest.mark.parametrize("record, error, message", [
    (lambda ocean: 3, TypeError, "record must return a mapping of column names to numbers"),
    (lambda ocean: {"c": ocean.chronon} if ocean.chronon < 3 else {"d": 1}, ValueError,
     "record returned other names at chronon 3"),
    (5, TypeError, "record must be a function of the ocean, not int"),
])
def test_a_bad_record_function_is_refused_by_name(record, error, message):
    ocean = kelvane.Ocean(5)
    with pytest.raises(error, match=message):
        ocean.step(5, record=record)
    ocean.step()  # a whole chronon, still usable
