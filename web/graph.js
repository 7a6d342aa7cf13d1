// The live population graph: fish and sharks against chronon, each on its own scale from
// zero, and beside it sharks against fish (the phase plot), drawn from the record. A long
// run is drawn as the lowest and highest count of each pixel column, so that no extreme
// is lost; the phase plot shows the latest PHASE_POINTS chronons.
import {COLOURS} from "./field.js";

const PHASE_POINTS = 4000;
const css = ([r, g, b]) => `rgb(${r}, ${g}, ${b})`;

export class PopulationGraph {
  constructor(canvas, record) {
    this.canvas = canvas;
    this.record = record;
    this.context = canvas.getContext("2d");
  }

  layout(width, height, pixelRatio) {
    this.pixelRatio = pixelRatio;
    this.canvas.width = Math.max(1, Math.floor(width * pixelRatio));
    this.canvas.height = Math.max(1, Math.floor(height * pixelRatio));
    this.canvas.style.width = `${width}px`;
    this.canvas.style.height = `${height}px`;
  }

  draw() {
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
    // The phase plot is square; the time plot takes the rest of the width.
    const phaseSize = Math.max(0, Math.min(height - 2 * margin, (width - 3 * gap) / 3));
    const time = {left: gap, top: margin, width: width - phaseSize - 3 * gap, height: height - 2 * margin};
    const phase = {left: width - phaseSize - gap, top: margin, width: phaseSize, height: phaseSize};
    this.#drawTime(time, unit);
    this.#drawPhase(phase, unit);
  }

  #frame(area, unit, title) {
    const context = this.context;
    context.strokeStyle = "rgb(128, 128, 128)";
    context.lineWidth = unit;
    context.strokeRect(area.left, area.top, area.width, area.height);
    context.fillStyle = "black";
    context.fillText(title, area.left, area.top - 18 * unit);
  }

  #drawTime(area, unit) {
    const record = this.record;
    const n = record.length;
    if (area.width <= 0 || area.height <= 0) {
      return;
    }
    const title = n === 0 ? "fish and sharks against chronon"
                          : `fish and sharks, chronon ${record.first} to ${record.last}`;
    this.#frame(area, unit, title);
    if (n === 0) {
      return;
    }
    let fishTop = 1;
    let sharkTop = 1;
    for (let k = 0; k < n; ++k) {
      fishTop = Math.max(fishTop, record.fish(k));
      sharkTop = Math.max(sharkTop, record.sharks(k));
    }
    // One column per chronon while they fit, else buckets of chronons per pixel column.
    const columns = Math.max(1, Math.min(n, Math.floor(area.width)));
    const species = [[COLOURS.fish, (k) => record.fish(k), fishTop],
                     [COLOURS.shark, (k) => record.sharks(k), sharkTop]];
    for (const [colour, count, top] of species) {
      const y = (value) => area.top + area.height - (value / top) * area.height;
      const context = this.context;
      context.strokeStyle = css(colour);
      context.lineWidth = Math.max(1, unit);
      context.beginPath();
      for (let column = 0; column < columns; ++column) {
        // The rows this column covers, drawn from their lowest to their highest count.
        const from = Math.floor((column * n) / columns);
        const to = Math.max(from + 1, Math.floor(((column + 1) * n) / columns));
        let low = Infinity;
        let high = -Infinity;
        for (let k = from; k < Math.min(to, n); ++k) {
          low = Math.min(low, count(k));
          high = Math.max(high, count(k));
        }
        const x = area.left + ((column + 0.5) * area.width) / columns;
        if (column === 0) {
          context.moveTo(x, y(high));
        } else {
          context.lineTo(x, y(high));
        }
        context.lineTo(x, y(low));
      }
      context.stroke();
    }
    this.context.fillStyle = css(COLOURS.fish);
    this.context.fillText(`fish (up to ${fishTop})`, area.left, area.top + area.height + 4 * unit);
    this.context.fillStyle = css(COLOURS.shark);
    this.context.fillText(`sharks (up to ${sharkTop})`, area.left + area.width / 2,
                          area.top + area.height + 4 * unit);
  }

  #drawPhase(area, unit) {
    const record = this.record;
    if (area.width <= 0) {
      return;
    }
    this.#frame(area, unit, "sharks against fish");
    const n = record.length;
    if (n === 0) {
      return;
    }
    const from = Math.max(0, n - PHASE_POINTS);
    let fishTop = 1;
    let sharkTop = 1;
    for (let k = from; k < n; ++k) {
      fishTop = Math.max(fishTop, record.fish(k));
      sharkTop = Math.max(sharkTop, record.sharks(k));
    }
    const x = (k) => area.left + (record.fish(k) / fishTop) * area.width;
    const y = (k) => area.top + area.height - (record.sharks(k) / sharkTop) * area.height;
    const context = this.context;
    context.strokeStyle = "rgb(96, 96, 96)";
    context.lineWidth = Math.max(1, unit * 0.75);
    context.beginPath();
    context.moveTo(x(from), y(from));
    for (let k = from + 1; k < n; ++k) {
      context.lineTo(x(k), y(k));
    }
    context.stroke();
    // The latest state, where the path goes on.
    context.fillStyle = css(COLOURS.shark);
    context.beginPath();
    context.arc(x(n - 1), y(n - 1), 3 * unit, 0, 2 * Math.PI);
    context.fill();
    context.fillStyle = "black";
    context.fillText("fish →", area.left, area.top + area.height + 4 * unit);
  }
}
