// The field as the window draws it: every cell a square of cellSize pixels whose outline
// it shares with its neighbours, fish blue, sharks dark red, empty cells white, outlines
// grey with the guide lines on and white with them off. The picture is sized in device
// pixels, placed at a whole device pixel, and its CSS size is a whole number of pixels
// where it can be (a box of a fractional size is scaled by a hair): every one of the 73 lines
// stays one sharp pixel at any scale of the screen (a phone at 3×, a laptop at 125 %). With the
// sharks marked, each shark's square has a black centre, so fish and sharks differ
// without colour too (on a poor projector, in greyscale). The colours and the cells' pixels
// are the module's (its field painter's); the marks are the page's own.
const SHARK_MARK = [0, 0, 0];

// Layout lengths are multiples of 1/64 CSS pixel in the browsers we know.
const LAYOUT_UNIT = 64;

const css = ([r, g, b]) => `rgb(${r}, ${g}, ${b})`;

export class FieldPicture {
  // model: the PageModel, which gives the colours and paints the cells.
  constructor(canvas, model) {
    this.model = model;
    this.colours = model.colours;
    const fieldEdge = model.fieldEdge;
    const gridExtent = model.gridExtent;
    this.canvas = canvas;
    this.context = canvas.getContext("2d", {alpha: false});
    this.fieldEdge = fieldEdge;
    this.gridExtent = gridExtent;
    this.guideLines = true;
    this.sharkMarks = false;
    this.cellSize = 0;
    // One pixel per cell, scaled up without smoothing: the fills.
    this.cells = document.createElement("canvas");
    this.cells.width = this.cells.height = fieldEdge;
    this.cellContext = this.cells.getContext("2d");
    this.cellImage = this.cellContext.createImageData(fieldEdge, fieldEdge);
    this.outlines = document.createElement("canvas");
  }

  // Fits the field into a square of `space` CSS pixels; true when the size changed.
  layout(space, pixelRatio) {
    const devicePixels = Math.floor(space * pixelRatio);
    // At least 2: a cell of 1 pixel would be all outline.
    const cellSize = Math.max(2, Math.floor((devicePixels - 1) / this.fieldEdge));
    if (cellSize === this.cellSize && pixelRatio === this.pixelRatio) {
      return false;
    }
    this.cellSize = cellSize;
    this.pixelRatio = pixelRatio;
    const size = this.fieldEdge * cellSize + 1;
    // The canvas takes a few white pixels more where the field's size is no whole number of
    // CSS pixels at this ratio (at 3×, 72c + 1 pixels never are): a whole number where one
    // is near, else a whole number of layout units.
    const fits = (unit) => {
      for (let extra = 0; extra < 4 * LAYOUT_UNIT; ++extra) {
        const units = ((size + extra) / pixelRatio) * unit;
        if (Math.abs(units - Math.round(units)) < 1e-4) {
          return size + extra;
        }
      }
      return null;
    };
    const canvasSize = fits(1) ?? fits(LAYOUT_UNIT) ?? size;
    this.size = size;
    this.canvas.width = this.canvas.height = canvasSize;
    this.canvas.style.width = this.canvas.style.height = `${canvasSize / pixelRatio}px`;
    this.outlines.width = this.outlines.height = size;
    this.#drawOutlines();
    return true;
  }

  // Centres the field in `width` CSS pixels of its area, starting at a whole device pixel
  // (the area starts at the page's left edge).
  place(width) {
    const ratio = this.pixelRatio;
    const free = Math.max(0, width * ratio - this.canvas.width);
    this.canvas.style.marginLeft = `${Math.floor(free / 2) / ratio}px`;
  }

  setSharkMarks(on) {
    this.sharkMarks = on;
  }

  setGuideLines(on) {
    this.guideLines = on;
    this.#drawOutlines();
  }

  #drawOutlines() {
    const context = this.outlines.getContext("2d");
    const size = this.size;
    context.clearRect(0, 0, size, size);
    context.fillStyle = css(this.guideLines ? this.colours.guideLine : this.colours.empty);
    for (let i = 0; i <= this.fieldEdge; ++i) {
      context.fillRect(i * this.cellSize, 0, 1, size);
      context.fillRect(0, i * this.cellSize, size, 1);
    }
  }

  // picture: from PageModel.picture(). A blank picture (cleared, its chronon not drawn)
  // is all white, as the window's drawing area is then.
  draw(picture) {
    const context = this.context;
    context.fillStyle = css(this.colours.empty);
    context.fillRect(0, 0, this.canvas.width, this.canvas.height);
    if (picture.blank) {
      return;
    }
    const edge = this.fieldEdge;
    this.cellImage.data.set(this.model.pictureCells());
    this.cellContext.putImageData(this.cellImage, 0, 0);
    context.imageSmoothingEnabled = false;
    // Cell x fills columns 1 + (x - 1) * c .. x * c; the outline at x * c then covers the
    // last of them, which leaves the window's c - 1 fill pixels between two outlines.
    context.drawImage(this.cells, 1, 1, edge * this.cellSize, edge * this.cellSize);
    context.drawImage(this.outlines, 0, 0);
    if (this.sharkMarks) {
      this.#markSharks(picture);
    }
  }

  // A black square in the middle of each shark's fill, a third of its width (all of it
  // where the fill is too small to leave a red rim).
  #markSharks(picture) {
    const fill = this.cellSize - 1;
    const mark = fill >= 3 ? Math.max(1, Math.round(fill / 3)) : fill;
    const inset = Math.floor((fill - mark) / 2);
    const context = this.context;
    context.fillStyle = css(SHARK_MARK);
    for (let x = 1; x <= this.fieldEdge; ++x) {
      for (let y = 1; y <= this.fieldEdge; ++y) {
        const cell = x * this.gridExtent + y;
        if (picture.fish[cell] === 0 && picture.sharks[cell] !== 0) {
          context.fillRect((x - 1) * this.cellSize + 1 + inset, (y - 1) * this.cellSize + 1 + inset,
                           mark, mark);
        }
      }
    }
  }
}
