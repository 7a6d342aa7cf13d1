// The field as the window draws it: every cell a square of cellSize pixels whose outline
// it shares with its neighbours, fish blue, sharks dark red, empty cells white, outlines
// grey with the guide lines on and white with them off. The picture is sized in device
// pixels for the space the page gives it, so the squares stay sharp on a phone and on a
// projector.
export const COLOURS = {
  fish: [64, 64, 255],
  shark: [208, 0, 0],
  empty: [255, 255, 255],
  guideLine: [128, 128, 128],
};

const css = ([r, g, b]) => `rgb(${r}, ${g}, ${b})`;

export class FieldPicture {
  constructor(canvas, fieldEdge, gridExtent) {
    this.canvas = canvas;
    this.context = canvas.getContext("2d", {alpha: false});
    this.fieldEdge = fieldEdge;
    this.gridExtent = gridExtent;
    this.guideLines = true;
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
    this.canvas.width = this.canvas.height = size;
    this.canvas.style.width = this.canvas.style.height = `${size / pixelRatio}px`;
    this.outlines.width = this.outlines.height = size;
    this.#drawOutlines();
    return true;
  }

  setGuideLines(on) {
    this.guideLines = on;
    this.#drawOutlines();
  }

  #drawOutlines() {
    const context = this.outlines.getContext("2d");
    const size = this.outlines.width;
    context.clearRect(0, 0, size, size);
    context.fillStyle = css(this.guideLines ? COLOURS.guideLine : COLOURS.empty);
    for (let i = 0; i <= this.fieldEdge; ++i) {
      context.fillRect(i * this.cellSize, 0, 1, size);
      context.fillRect(0, i * this.cellSize, size, 1);
    }
  }

  // picture: from PageModel.picture(). A blank picture (cleared, its chronon not drawn)
  // is all white, as the window's drawing area is then.
  draw(picture) {
    const context = this.context;
    const size = this.canvas.width;
    context.fillStyle = css(COLOURS.empty);
    context.fillRect(0, 0, size, size);
    if (picture.blank) {
      return;
    }
    const pixels = this.cellImage.data;
    const edge = this.fieldEdge;
    for (let x = 1; x <= edge; ++x) {
      for (let y = 1; y <= edge; ++y) {
        const cell = x * this.gridExtent + y;  // the planes are stored column by column
        // A fish wins a cell it shares with a shark.
        const colour = picture.fish[cell] !== 0 ? COLOURS.fish
                     : picture.sharks[cell] !== 0 ? COLOURS.shark : COLOURS.empty;
        const p = ((y - 1) * edge + (x - 1)) * 4;
        pixels[p] = colour[0];
        pixels[p + 1] = colour[1];
        pixels[p + 2] = colour[2];
        pixels[p + 3] = 255;
      }
    }
    this.cellContext.putImageData(this.cellImage, 0, 0);
    context.imageSmoothingEnabled = false;
    // Cell x fills columns 1 + (x - 1) * c .. x * c; the outline at x * c then covers the
    // last of them, which leaves the window's c - 1 fill pixels between two outlines.
    context.drawImage(this.cells, 1, 1, edge * this.cellSize, edge * this.cellSize);
    context.drawImage(this.outlines, 0, 0);
  }
}
