"""An ocean's whole state: copies and pickles that go on exactly as the original, the seed
and settings on record, and oceans started from given layers with the rules' checks."""

import copy
import pickle

import numpy as np
import pytest

import kelvane

EDGE = kelvane.FIELD_EDGE


def shown(ocean):
    """Everything a caller can read of an ocean's world."""
    return (ocean.chronon, ocean.fish_count, ocean.shark_count, ocean.fish_ages.tobytes(),
            ocean.shark_ages.tobytes(), ocean.fasting_counters.tobytes())


def future(ocean, steps=60):
    """What an ocean shows at each of its next steps, single and in one call."""
    seen = []
    for _ in range(steps):
        ocean.step()
        seen.append(shown(ocean))
    ocean.step(steps)
    seen.append(shown(ocean))
    return seen


BRANCHES = {
    "copy": copy.copy,
    "deepcopy": copy.deepcopy,
    "pickle": lambda ocean: pickle.loads(pickle.dumps(ocean)),
    "pickle-protocol-2": lambda ocean: pickle.loads(pickle.dumps(ocean, protocol=2)),
}

# Oceans in different states: fresh, deep into a run, with the generator at different
# places in its block of words, under the rule variant, and after settings have changed.
STATES = [
    pytest.param(dict(seed=1), 0, {}, id="fresh"),
    pytest.param(dict(seed=2718, shark_percent=10), 137, {}, id="stepped"),
    pytest.param(dict(seed=9, fasting=6, variant2=True), 41, {}, id="variant2"),
    pytest.param(dict(seed=4, fish_breed=3), 25, {"fish_breed": 8, "fasting": 2}, id="changed"),
]


@pytest.mark.parametrize("branch", BRANCHES.values(), ids=BRANCHES.keys())
@pytest.mark.parametrize("settings, steps, change", STATES)
def test_a_branch_goes_on_as_the_original(branch, settings, steps, change):
    ocean = kelvane.Ocean(**settings)
    ocean.step(steps)
    ocean.set(**change)
    twin = branch(ocean)
    assert twin is not ocean
    assert (twin.seed, twin.settings) == (ocean.seed, ocean.settings)
    assert shown(twin) == shown(ocean)
    assert future(twin) == future(ocean), "the generator's place goes with the world"


@pytest.mark.parametrize("branch", BRANCHES.values(), ids=BRANCHES.keys())
def test_branches_are_independent(branch):
    ocean = kelvane.Ocean(77)
    twin = branch(ocean)
    twin.set(fish_breed=2)
    twin.step(30)
    assert ocean.chronon == 1 and ocean.fish_breed == 6
    ocean.step(30)
    assert shown(ocean) != shown(twin), "the branches went different ways"


def test_branches_compare_two_futures_of_one_ocean():
    # The use the branching is for: one past, two settings for the future.
    ocean = kelvane.Ocean(5)
    ocean.step(100)
    faster = copy.deepcopy(ocean)
    faster.set(fish_breed=2)
    ocean.step(50)
    faster.step(50)
    assert ocean.chronon == faster.chronon == 151
    assert ocean.fish_count != faster.fish_count


def test_a_pickled_ocean_continues_in_another_process(tmp_path):
    import subprocess
    import sys

    ocean = kelvane.Ocean(321, shark_percent=8)
    ocean.step(75)
    (tmp_path / "ocean.pickle").write_bytes(pickle.dumps(ocean))
    script = ("import pickle, sys, kelvane\n"
              "ocean = pickle.loads(open(sys.argv[1], 'rb').read())\n"
              "ocean.step(40)\n"
              "print(ocean.chronon, ocean.fish_count, ocean.shark_count)\n")
    done = subprocess.run([sys.executable, "-c", script, str(tmp_path / "ocean.pickle")],
                          check=True, capture_output=True, text=True)
    ocean.step(40)
    assert done.stdout.split() == [str(ocean.chronon), str(ocean.fish_count),
                                   str(ocean.shark_count)]


def test_a_state_pickled_without_the_settled_settings_goes_on_as_the_original():
    # As pickled before the state held them: restored, the ocean settles its chronon again
    # with its settings, which changes nothing when no change was waiting.
    ocean = kelvane.Ocean(8, fish_breed=4)
    ocean.step(30)
    state = ocean.__getstate__()
    del state["settled_with"]
    restored = kelvane.Ocean.__new__(kelvane.Ocean)
    restored.__setstate__(state)
    assert future(restored) == future(ocean)


@pytest.mark.parametrize("spoil, message", [
    (lambda state: state.pop("generator"), "no generator"),
    (lambda state: state.update(generator_used=625), "generator_used must be from 0 to 624"),
    (lambda state: state.update(fish_ages=np.zeros(5, np.uint8)), "fish_ages is not an array"),
    (lambda state: state.update(fasting_counters=np.zeros((EDGE, EDGE), np.int64)),
     "fasting_counters is not an array"),
    (lambda state: state["settings"].update(fish_breed=1), "fish_breed must be from 2 to 255"),
    (lambda state: state.update(settled_with=3), "settled_with is neither a dict nor None"),
    (lambda state: state["settled_with"].update(fasting=0), "fasting must be from 1 to 255"),
])
def test_a_spoilt_state_is_refused(spoil, message):
    ocean = kelvane.Ocean(1)
    ocean.step()  # the state then holds the settings its shown chronon was settled with
    state = ocean.__getstate__()
    spoil(state)
    with pytest.raises((ValueError, TypeError), match=message):
        kelvane.Ocean.__new__(kelvane.Ocean).__setstate__(state)


@pytest.mark.parametrize("setting, value", [
    ("fish_percent", 30), ("shark_percent", 7), ("fish_breed", 4), ("shark_breed", 9),
    ("variant2", True),
])
def test_settings_are_attributes(setting, value):
    ocean = kelvane.Ocean(1, **{setting: value})
    assert getattr(ocean, setting) == value == ocean.settings[setting]


def test_the_seed_is_on_record():
    ocean = kelvane.Ocean(2024)
    assert ocean.seed == 2024
    ocean.place()
    assert ocean.seed == 2024, "drawn on from the same generator"
    ocean.place(seed=7)
    assert ocean.seed == 7
    assert repr(ocean).startswith("<kelvane.Ocean seed=7 chronon=1 ")


def test_fasting_is_renamed_fasting_counters_with_a_deprecation():
    ocean = kelvane.Ocean(3, shark_percent=20)
    ocean.step(5)
    with pytest.deprecated_call(match="Ocean.fasting_counters"):
        old = ocean.fasting
    assert np.array_equal(old, ocean.fasting_counters)
    assert ocean.settings["fasting"] == 3


# ---- Starting from given layers ---------------------------------------------------------

def test_an_ocean_from_its_own_layers_goes_on_as_one_with_a_new_generator():
    ocean = kelvane.Ocean(8, fish_breed=5)
    ocean.step(20)
    started = kelvane.Ocean.from_layers(ocean.fish_ages, ocean.shark_ages,
                                        ocean.fasting_counters, seed=99, chronon=ocean.chronon,
                                        fish_breed=5)
    assert shown(started) == shown(ocean)
    assert (started.seed, started.settings) == (99, ocean.settings)
    # From the same layers with the same generator: the same future, whatever made them.
    again = kelvane.Ocean.from_layers(ocean.fish_ages, ocean.shark_ages,
                                      ocean.fasting_counters, seed=99, chronon=ocean.chronon,
                                      fish_breed=5)
    assert future(again) == future(started)


def test_a_hand_drawn_field_follows_the_rules():
    # One fish in an empty sea moves to a neighbouring cell each chronon; a lone shark
    # with fasting time 2 starves after its first chronon without food.
    fish = np.zeros((EDGE, EDGE), dtype=np.uint8)
    sharks = np.zeros((EDGE, EDGE), dtype=np.uint8)
    fish[0, 0] = 1
    sharks[40, 40] = 1
    ocean = kelvane.Ocean.from_layers(fish, sharks, seed=1, fasting=2, fish_breed=50)
    assert (ocean.chronon, ocean.fish_count, ocean.shark_count) == (1, 1, 1)
    assert ocean.fasting_counters[40, 40] == 1, "None gives each shark 1, as a placement"
    ocean.step()
    y, x = np.argwhere(ocean.fish_ages)[0]
    assert (min(y, EDGE - y) + min(x, EDGE - x)) == 1, "one cell on, across the edge or not"
    assert ocean.fish_ages[y, x] == 2
    assert ocean.shark_count == 0


def test_layers_may_be_nested_lists_of_any_integer_type():
    fish = [[0] * EDGE for _ in range(EDGE)]
    fish[3][4] = 2
    ocean = kelvane.Ocean.from_layers(fish, np.zeros((EDGE, EDGE), np.int64), seed=0,
                                      chronon=10)
    assert ocean.fish_ages[3, 4] == 2 and ocean.chronon == 10


def field(**cells):
    """Layers with the given cells set: name=[(y, x, value), ...]."""
    layers = {"fish_ages": np.zeros((EDGE, EDGE), np.int64),
              "shark_ages": np.zeros((EDGE, EDGE), np.int64),
              "fasting_counters": np.zeros((EDGE, EDGE), np.int64)}
    for name, values in cells.items():
        for y, x, value in values:
            layers[name][y, x] = value
    return layers


FAULTS = [
    (field(fish_ages=[(1, 2, 1)], shark_ages=[(1, 2, 1)], fasting_counters=[(1, 2, 1)]), {},
     ValueError, "fish_ages[1, 2] and shark_ages[1, 2] both hold an animal"),
    (field(fish_ages=[(5, 6, 7)]), {}, ValueError,
     "fish_ages[5, 6] is 7: a fish's age is from 1 to fish_breed (6)"),
    (field(shark_ages=[(0, 71, 5)], fasting_counters=[(0, 71, 1)]), {"shark_breed": 4},
     ValueError, "shark_ages[0, 71] is 5: a shark's age is from 1 to shark_breed (4)"),
    (field(fasting_counters=[(2, 2, 1)]), {}, ValueError,
     "fasting_counters[2, 2] is 1 where there is no shark"),
    (field(shark_ages=[(3, 3, 1)], fasting_counters=[(3, 3, 3)]), {}, ValueError,
     "fasting_counters[3, 3] is 3: a shark whose counter reaches fasting (3) has starved"),
    (field(fish_ages=[(0, 0, 256)]), {}, ValueError,
     "fish_ages[0, 0] is 256: the values are from 0 to 255"),
    (field(fish_ages=[(0, 1, -1)]), {}, ValueError, "fish_ages[0, 1] is -1"),
    (field(fasting_counters=[(0, 0, 2**31)]), {}, ValueError,
     "fasting_counters[0, 0] is 2147483648: the values are from -2147483648 to 2147483647"),
    ({**field(), "fish_ages": np.zeros((EDGE, EDGE - 1))}, {}, TypeError,
     "fish_ages must be an array of integers, not of float64"),
    ({**field(), "shark_ages": np.zeros((EDGE, EDGE - 1), np.uint8)}, {}, ValueError,
     "shark_ages must be 72 x 72, not 72 x 71"),
    ({**field(), "shark_ages": np.zeros(EDGE * EDGE, np.uint8)}, {}, ValueError,
     "shark_ages must be 72 x 72, not 5184"),
    ({**field(), "fish_ages": 0}, {}, ValueError, "fish_ages must be 72 x 72, not a single"),
    ({**field(), "fish_ages": np.zeros((EDGE, EDGE), bool)}, {}, TypeError,
     "fish_ages must be an array of integers, not of bool"),
    (field(), {"chronon": 0}, ValueError, "chronon must be from 1 to 2147483647"),
    (field(), {"fish_breed": 1}, ValueError, "fish_breed must be from 2 to 255"),
]


@pytest.mark.parametrize("layers, settings, error, message", FAULTS)
def test_layers_that_break_a_rule_are_refused_naming_the_cell(layers, settings, error,
                                                               message):
    with pytest.raises(error) as raised:
        kelvane.Ocean.from_layers(**layers, **{"seed": 1, **settings})
    assert message in str(raised.value)


def test_from_layers_needs_a_seed():
    with pytest.raises(TypeError, match="missing required argument 'seed'"):
        kelvane.Ocean.from_layers(**field())
