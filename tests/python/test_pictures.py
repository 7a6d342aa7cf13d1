"""The ocean shows itself: a picture of the field in the window's colours, as a PNG for
notebooks, and an animation of the chronons to come that leaves the ocean where it is."""

import io
import sys

import numpy as np
import pytest

import kelvane

EDGE = kelvane.FIELD_EDGE
FISH, SHARK, WHITE = (64, 64, 255), (208, 0, 0), (255, 255, 255)


@pytest.fixture(scope="module")
def ocean():
    stepped = kelvane.Ocean(12, shark_percent=15)
    stepped.step(30)
    return stepped


def expected_colours(ocean):
    """The colour of each cell: a fish's, a shark's or white."""
    colours = np.full((EDGE, EDGE, 3), WHITE, dtype=np.uint8)
    colours[ocean.shark_ages > 0] = SHARK
    colours[ocean.fish_ages > 0] = FISH
    return colours


@pytest.mark.parametrize("cell", [2, 6, 9])
def test_the_picture_draws_each_cell_in_its_colour_with_white_between(ocean, cell):
    picture = ocean.picture(cell_size=cell)
    side = EDGE * cell + 1
    assert picture.shape == (side, side, 3) and picture.dtype == np.uint8
    # Every cell's inside, (cell - 1) pixels square, is its colour; the lines between and
    # around the cells are white, as the window draws without guide lines.
    inside = picture[1:, 1:].reshape(EDGE, cell, EDGE, cell, 3)[:, :cell - 1, :, :cell - 1]
    assert np.array_equal(inside, np.broadcast_to(
        expected_colours(ocean)[:, None, :, None], inside.shape))
    assert (picture[::cell] == 255).all() and (picture[:, ::cell] == 255).all()


def test_the_notebook_picture_is_a_png_of_the_picture(ocean):
    image = pytest.importorskip("PIL.Image")
    png = ocean._repr_png_()
    assert png.startswith(b"\x89PNG\r\n\x1a\n")
    decoded = image.open(io.BytesIO(png))
    assert decoded.mode == "RGB"
    assert np.array_equal(np.asarray(decoded), ocean.picture())


@pytest.mark.parametrize("size", [1, 33, 6.0])
def test_a_cell_size_out_of_range_is_refused(ocean, size):
    with pytest.raises((ValueError, TypeError), match="cell_size must be"):
        ocean.picture(cell_size=size)


@pytest.fixture
def pyplot():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot

    return matplotlib.pyplot


def test_an_animation_shows_the_chronons_to_come_and_leaves_the_ocean(pyplot, tmp_path):
    image = pytest.importorskip("PIL.Image")
    ocean = kelvane.Ocean(3)
    ocean.step(10)
    before = (ocean.chronon, ocean.fish_ages.tobytes())
    movie = ocean.animate(6, every=2, interval=50)
    assert len(list(movie.new_frame_seq())) == 4, "the field now and after 2, 4, 6 chronons"
    movie.save(tmp_path / "run.gif", writer="pillow")
    assert image.open(tmp_path / "run.gif").n_frames == 4
    assert (ocean.chronon, ocean.fish_ages.tobytes()) == before
    # The last frame drawn is the field 6 chronons on.
    ocean.step(6)
    axes = movie._fig.axes[0]
    assert np.array_equal(axes.images[0].get_array(), ocean.picture())
    assert axes.get_title() == (f"chronon 17: {ocean.fish_count} fish, "
                                f"{ocean.shark_count} sharks")
    # Drawn again, it starts again from the ocean as it was.
    movie.save(tmp_path / "again.gif", writer="pillow")
    assert (tmp_path / "again.gif").read_bytes() == (tmp_path / "run.gif").read_bytes()


def test_an_animation_needs_matplotlib_and_says_so(monkeypatch):
    monkeypatch.setitem(sys.modules, "matplotlib.pyplot", None)
    with pytest.raises(ImportError, match=r"animate needs matplotlib.pyplot \(Debian: "
                                          r"python3-matplotlib\)"):
        kelvane.Ocean(1).animate(5)


@pytest.mark.parametrize("arguments, message", [
    (dict(chronons=-1), "chronons must be from 0 to 2147483647"),
    (dict(chronons=5, every=0), "every must be from 1 to"),
    (dict(chronons=5, interval=0), "interval must be from 1 to 60000"),
])
def test_animation_arguments_are_checked(pyplot, arguments, message):
    with pytest.raises(ValueError, match=message):
        kelvane.Ocean(1).animate(**arguments)
