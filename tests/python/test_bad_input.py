"""Every bad argument raises a Python error naming it; nothing reaches the model."""

import re

import numpy as np
import pytest

import kelvane


def ocean_step(count):
    kelvane.Ocean(1).step(count)


def ocean_set(**settings):
    kelvane.Ocean(1).set(**settings)


def ocean_place(seed):
    kelvane.Ocean(1).place(seed)


def column(name):
    return kelvane.run(1, 3)[name]


SEED_RANGE = "seed must be from 0 to 4294967295"
CHRONONS_RANGE = "chronons must be from 0 to 2147483647"
BREED_RANGE = "fish_breed must be from 2 to 255"

BAD = [
    # The seed: out of range (however far), or not an integer.
    (kelvane.Ocean, (-1,), {}, ValueError, SEED_RANGE + ", not -1"),
    (kelvane.Ocean, (2**32,), {}, ValueError, SEED_RANGE),
    (kelvane.Ocean, (2**200,), {}, ValueError, SEED_RANGE),
    (kelvane.run, (-(2**70), 5), {}, ValueError, SEED_RANGE),
    (kelvane.sweep, (2**32, 5), {}, ValueError, SEED_RANGE),
    (kelvane.Ocean, (1.0,), {}, TypeError, "seed must be an integer, not float"),
    (kelvane.Ocean, ("1",), {}, TypeError, "seed must be an integer, not str"),
    (kelvane.Ocean, (True,), {}, TypeError, "seed must be an integer, not bool"),
    (kelvane.Ocean, ([1],), {}, TypeError, "seed must be an integer, not list"),
    (kelvane.Ocean, (np.array([1, 2]),), {}, TypeError, "seed must be an integer"),
    # The rules, each at both ends of its range.
    (kelvane.Ocean, (1,), {"fish_percent": 0}, ValueError,
     "fish_percent must be from 1 to 2147483647, not 0"),
    (kelvane.Ocean, (1,), {"shark_percent": 2**31}, ValueError,
     "shark_percent must be from 1 to 2147483647"),
    (kelvane.Ocean, (1,), {"fish_breed": 1}, ValueError, BREED_RANGE + ", not 1"),
    (kelvane.Ocean, (1,), {"fish_breed": 256}, ValueError, BREED_RANGE),
    (kelvane.run, (1, 5), {"shark_breed": 1}, ValueError, "shark_breed must be from 2 to 255"),
    (kelvane.run, (1, 5), {"fasting": 0}, ValueError, "fasting must be from 1 to 255"),
    (kelvane.run, (1, 5), {"fasting": 256}, ValueError, "fasting must be from 1 to 255"),
    (kelvane.Ocean, (1,), {"fish_breed": 6.0}, TypeError, "fish_breed must be an integer"),
    (kelvane.Ocean, (1,), {"fish_breed": np.float32(6)}, TypeError, "fish_breed must be an"),
    (kelvane.Ocean, (1,), {"fish_percent": False}, TypeError, "fish_percent must be an integer"),
    (kelvane.Ocean, (1,), {"fasting": np.bool_(True)}, TypeError, "fasting must be an integer"),
    # A sequence where a number is needed.
    (kelvane.Ocean, (1,), {"shark_breed": [3, 4]}, TypeError, "shark_breed must be an integer"),
    (kelvane.run, (1, 5), {"fish_breed": (2, 3)}, TypeError, "fish_breed must be an integer"),
    (kelvane.run, (1, 5), {"fish_breed": range(2, 4)}, TypeError, "fish_breed must be an"),
    # The switches take True or False only.
    (kelvane.Ocean, (1,), {"variant2": 1}, TypeError, "variant2 must be True or False, not int"),
    (kelvane.run, (1, 5), {"stop_at_extinction": "yes"}, TypeError,
     "stop_at_extinction must be True or False"),
    (kelvane.run, (1, 5), {"variant2": [True]}, TypeError, "variant2 must be True or False"),
    # Lengths and counts.
    (kelvane.run, (1, -1), {}, ValueError, CHRONONS_RANGE + ", not -1"),
    (kelvane.run, (1, 2**31), {}, ValueError, CHRONONS_RANGE),
    (kelvane.sweep, (1, 1.5), {}, TypeError, "chronons must be an integer"),
    (kelvane.sweep, (1, 5), {"runs": 0}, ValueError, "runs must be from 1 to 1000000"),
    (kelvane.sweep, (1, 5), {"runs": 10**6 + 1}, ValueError, "runs must be from 1 to 1000000"),
    (kelvane.sweep, (1, 5), {"threads": -1}, ValueError, "threads must be from 0 to 1024"),
    (kelvane.sweep, (1, 5), {"threads": 1025}, ValueError, "threads must be from 0 to 1024"),
    (kelvane.sweep, (1, 5), {"threads": "2"}, TypeError, "threads must be an integer"),
    (ocean_step, (-1,), {}, ValueError, "count must be from 0 to 2147483647, not -1"),
    (ocean_step, (1.5,), {}, TypeError, "count must be an integer"),
    # The values of a sweep.
    (kelvane.sweep, (1, 5), {"fish_breed": []}, ValueError, "fish_breed is an empty sequence"),
    (kelvane.sweep, (1, 5), {"fish_breed": np.array([], dtype=int)}, ValueError,
     "fish_breed is an empty sequence"),
    # A value twice is refused as kelvane-batch refuses --fish-breed 3,3,4.
    (kelvane.sweep, (1, 5), {"fish_breed": [3, 3, 4]}, ValueError,
     "fish_breed lists 3 more than once in [3, 3, 4]; give each value once (runs= makes "
     "replicates)"),
    (kelvane.sweep, (1, 5), {"variant2": [True, True]}, ValueError,
     "variant2 lists True more than once"),
    (kelvane.sweep, (1, 5), {"fish_breed": [3, 300]}, ValueError, BREED_RANGE + ", not 300"),
    (kelvane.sweep, (1, 5), {"fish_breed": [3, 4.0]}, TypeError, "fish_breed must be an integer"),
    (kelvane.sweep, (1, 5), {"fish_breed": "34"}, TypeError,
     "fish_breed must be an integer or a sequence of them, not str"),
    (kelvane.sweep, (1, 5), {"fish_breed": b"34"}, TypeError, "not bytes"),
    (kelvane.sweep, (1, 5), {"fish_breed": {3, 4}}, TypeError, "not set"),
    (kelvane.sweep, (1, 5), {"fish_breed": {3: 4}}, TypeError, "not dict"),
    (kelvane.sweep, (1, 5), {"fish_breed": iter([3, 4])}, TypeError, "fish_breed must be"),
    (kelvane.sweep, (1, 5), {"fish_breed": [[3, 4]]}, TypeError, "fish_breed must be an integer"),
    (kelvane.sweep, (1, 5), {"fish_breed": np.array([[3, 4], [5, 6]])}, TypeError,
     "fish_breed must be an integer"),
    (kelvane.sweep, (1, 5), {"fasting": [2, None]}, TypeError, "fasting must be an integer"),
    (kelvane.sweep, (1, 5), {"variant2": [True, 1]}, TypeError, "variant2 must be True or False"),
    (kelvane.sweep, (1, 5), {"variant2": []}, ValueError, "variant2 is an empty sequence"),
    (kelvane.sweep, (1, 5), {"variant2": "bath"}, ValueError,
     "variant2 must be True, False, \"both\" or a sequence of True and False, not 'bath'"),
    (kelvane.sweep, (1, 1), {"runs": 10**6, "fish_percent": range(1, 10**4)}, ValueError,
     "the sweep has more than 4294967295 runs"),
    # The ocean's own calls.
    (ocean_set, (), {"fish_breed": 1}, ValueError, BREED_RANGE),
    (ocean_set, (), {"variant2": "no"}, TypeError, "variant2 must be True or False"),
    (ocean_place, (-5,), {}, ValueError, SEED_RANGE),
    (column, ("nope",), {}, KeyError, "no column 'nope'"),
]


@pytest.mark.parametrize(
    "call, args, kwargs, error, message",
    BAD,
    ids=[f"{call.__name__}-{index}" for index, (call, *_) in enumerate(BAD)],
)
def test_bad_input_raises_an_error_naming_it(call, args, kwargs, error, message):
    with pytest.raises(error, match=re.escape(message)):
        call(*args, **kwargs)


@pytest.mark.parametrize("call", [kelvane.run, kelvane.sweep, kelvane.Ocean])
def test_an_unknown_setting_is_a_type_error(call):
    with pytest.raises(TypeError):
        call(1, 5, fish_breeed=3)


GOOD = [
    # The ends of every range, numpy's integers and switches, and the sequence kinds.
    (kelvane.Ocean, (0,), {"fish_breed": 2, "shark_breed": 255, "fasting": 1}),
    (kelvane.Ocean, (2**32 - 1,), {"fasting": 255, "fish_percent": 2**31 - 1}),
    (kelvane.Ocean, (np.uint32(7),), {"fish_breed": np.int8(3), "variant2": np.bool_(True)}),
    (kelvane.run, (1, 0), {}),
    (kelvane.run, (1, np.int64(3)), {"fish_percent": None}),
    (kelvane.sweep, (1, 3), {"fish_breed": range(2, 5), "fasting": np.array([1, 255])}),
    (kelvane.sweep, (1, 3), {"shark_breed": (np.int16(4),), "variant2": [np.bool_(False)]}),
    (kelvane.sweep, (1, 3), {"threads": 0, "runs": 3}),
]


@pytest.mark.parametrize("call, args, kwargs", GOOD)
def test_values_at_the_edges_are_taken(call, args, kwargs):
    call(*args, **kwargs)


def test_no_chronons_give_empty_columns_of_the_usual_types():
    run = kelvane.run(1, 0)
    assert len(run) == 0 and run.fish.dtype == np.int32
    sweep = kelvane.sweep(1, 0, runs=2)
    assert len(sweep) == 0
    assert [sweep[name].dtype for name in sweep.columns] == [
        np.int64, np.uint32, *[np.int32] * 5, np.bool_, *[np.int32] * 3]
