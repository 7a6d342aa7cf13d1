// The live population graph: fish and sharks against chronon, each on its own scale from
// zero, and beside it sharks against fish (the phase plot). It draws the window's series
// (PopulationSeries, through the module): at most 1024 spans of chronons for the whole
// run, each with its lowest and highest counts, so a redraw costs the same after ten
// chronons and after a million, and no extreme is lost.

const css = ([r, g, b]) => `rgb(${r}, ${g}, ${b})`;
// A span's nine integers (PopulationSpan).
const FIRST = 0, LAST = 1, FISH_LOW = 3, FISH_HIGH = 4, FISH_LAST = 5;
const SHARKS_LOW = 6, SHARKS_HIGH = 7, SHARKS_LAST = 8;
const SPAN = 9;

export class PopulationGraph {
  // colours: the field's, as PageModel gives them (fish and sharks drawn in theirs).
  constructor(canvas, colours) {
    this.canvas = canvas;
    this.colours = colours;
    this.context = canvas.getContext("2d");
    this.time = null;  // the time plot's area in CSS pixels, for the values under the pointer
  }

  layout(width, height, pixelRatio) {
    this.pixelRatio = pixelRatio;
    this.canvas.width = Math.max(1, Math.floor(width * pixelRatio));
    this.canvas.height = Math.max(1, Math.floor(height * pixelRatio));
    this.canvas.style.width = `${this.canvas.width / pixelRatio}px`;
    this.canvas.style.height = `${this.canvas.height / pixelRatio}px`;
  }

  // series: from PageModel.series().
  draw(series) {
    const context = this.context;
    const {width, height} = this.canvas;
    const unit = this.pixelRatio || 1;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.fillStyle = "white";
    context.fillRect(0, 0, width, height);
    context.font = `${Math.round(12 * unit)}px Verdana, sans-serif`;
    context.textBaseline = "top";
    const margin = Math.round(26 * unit);
    const gap = Math.round(16 * unit);
    // In a narrow graph the titles and labels are shorter, and the two labels of the time
    // plot stand one below the other, so that none overlaps.
    this.narrow = width / unit < 480;
    const below = this.narrow ? margin + Math.round(16 * unit) : margin;
    // The phase plot is square; the time plot takes the rest of the width.
    const phaseSize = Math.max(0, Math.min(height - margin - below, (width - 3 * gap) / 3));
    const time = {left: gap, top: margin, width: width - phaseSize - 3 * gap, height: height - margin - below};
    const phase = {left: width - phaseSize - gap, top: margin, width: phaseSize, height: phaseSize};
    this.time = {left: time.left / unit, width: time.width / unit};
    this.#drawTime(time, unit, series);
    this.#drawPhase(phase, unit, series);
  }

  #frame(area, unit, title) {
    const context = this.context;
    context.strokeStyle = "rgb(128, 128, 128)";
    context.lineWidth = unit;
    context.strokeRect(area.left, area.top, area.width, area.height);
    context.fillStyle = "black";
    context.fillText(title, area.left, area.top - 18 * unit);
  }

  #drawTime(area, unit, series) {
    const {length, spans} = series;
    if (area.width <= 0 || area.height <= 0) {
      return;
    }
    const first = length > 0 ? spans[FIRST] : 0;
    const last = length > 0 ? spans[(length - 1) * SPAN + LAST] : 0;
    const narrow = this.narrow;
    const title = length === 0 ? (narrow ? "against chronon" : "fish and sharks against chronon")
                               : `${narrow ? "" : "fish and sharks, "}chronon ${first} to ${last}`;
    this.#frame(area, unit, title);
    if (length === 0) {
      return;
    }
    const fishTop = Math.max(1, series.fishPeak);
    const sharkTop = Math.max(1, series.sharkPeak);
    // x of a chronon: the run's first chronon at the left edge, its last at the right.
    const x = (chronon) => area.left + (last === first ? area.width / 2
                                                      : ((chronon - first) / (last - first)) * area.width);
    const context = this.context;
    for (const [colour, low, high, top] of [[this.colours.fish, FISH_LOW, FISH_HIGH, fishTop],
                                            [this.colours.shark, SHARKS_LOW, SHARKS_HIGH, sharkTop]]) {
      const y = (value) => area.top + area.height - (value / top) * area.height;
      context.strokeStyle = css(colour);
      context.lineWidth = Math.max(1, unit);
      context.beginPath();
      // Each span from its highest to its lowest count, at its middle chronon.
      for (let i = 0; i < length; ++i) {
        const at = x((spans[i * SPAN + FIRST] + spans[i * SPAN + LAST]) / 2);
        if (i === 0) {
          context.moveTo(at, y(spans[i * SPAN + high]));
        } else {
          context.lineTo(at, y(spans[i * SPAN + high]));
        }
        context.lineTo(at, y(spans[i * SPAN + low]));
      }
      context.stroke();
    }
    context.fillStyle = css(this.colours.fish);
    context.fillText(narrow ? `fish ≤ ${fishTop}` : `fish (up to ${fishTop})`, area.left,
                     area.top + area.height + 4 * unit);
    context.fillStyle = css(this.colours.shark);
    if (narrow) {
      context.fillText(`sharks ≤ ${sharkTop}`, area.left, area.top + area.height + 20 * unit);
    } else {
      context.fillText(`sharks (up to ${sharkTop})`, area.left + area.width / 2,
                       area.top + area.height + 4 * unit);
    }
  }

  #drawPhase(area, unit, series) {
    const {length, spans} = series;
    if (area.width <= 0) {
      return;
    }
    this.#frame(area, unit, this.narrow ? "sharks/fish" : "sharks against fish");
    if (length === 0) {
      return;
    }
    // The spans' last counts: one point per span, the path the run took.
    const fishTop = Math.max(1, series.fishPeak);
    const sharkTop = Math.max(1, series.sharkPeak);
    const x = (i) => area.left + (spans[i * SPAN + FISH_LAST] / fishTop) * area.width;
    const y = (i) => area.top + area.height - (spans[i * SPAN + SHARKS_LAST] / sharkTop) * area.height;
    const context = this.context;
    context.strokeStyle = "rgb(96, 96, 96)";
    context.lineWidth = Math.max(1, unit * 0.75);
    context.beginPath();
    context.moveTo(x(0), y(0));
    for (let i = 1; i < length; ++i) {
      context.lineTo(x(i), y(i));
    }
    context.stroke();
    // The latest state, where the path goes on.
    context.fillStyle = css(this.colours.shark);
    context.beginPath();
    context.arc(x(length - 1), y(length - 1), 3 * unit, 0, 2 * Math.PI);
    context.fill();
    context.fillStyle = "black";
    context.fillText("fish →", area.left, area.top + area.height + 4 * unit);
  }

  // The counts under the pointer at `cssX` across the graph, in words; null outside the
  // time plot or before the first chronon.
  valueAt(cssX, series) {
    const {length, spans} = series;
    if (this.time === null || length === 0 || cssX < this.time.left ||
        cssX > this.time.left + this.time.width) {
      return null;
    }
    const first = spans[FIRST];
    const last = spans[(length - 1) * SPAN + LAST];
    const chronon = first + ((cssX - this.time.left) / this.time.width) * (last - first);
    let i = 0;
    while (i < length - 1 && spans[i * SPAN + LAST] < chronon) {
      ++i;
    }
    const span = spans.subarray(i * SPAN, (i + 1) * SPAN);
    const range = (low, high) => (low === high ? String(low) : `${low}–${high}`);
    return `chronon ${range(span[FIRST], span[LAST])}: fish ${range(span[FISH_LOW], span[FISH_HIGH])}, ` +
           `sharks ${range(span[SHARKS_LOW], span[SHARKS_HIGH])}`;
  }
}
