// The ocean of the page: the model compiled to WebAssembly (kelvane-model.js and .wasm),
// with the window's commands, its run protocol and its reading of the settings edits.
// Everything the rules decide (defaults, limits, fallbacks, the cycle) happens in the
// module; this file only moves numbers and texts in and out.
const encoder = new TextEncoder();

// The smallest module with a SIMD instruction (i32x4.splat): a browser that validates it
// runs the SIMD build of the model, any other the plain one.
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1,
                                   0, 10, 8, 1, 6, 0, 65, 0, 253, 17, 11]);

export function browserHasSimd() {
  try {
    return WebAssembly.validate(SIMD_PROBE);
  } catch {
    return false;
  }
}

// The six settings the lenient edits give, in the module's order.
export const EDIT_SETTINGS = ["fish-percent", "shark-percent", "fish-breed", "shark-breed",
                              "fasting", "step-width"];

// loader: the module's factory where the page carries it inline (the single-file page).
export async function loadModel(loader = null) {
  const simd = loader === null && browserHasSimd();
  const factory = loader ?? (await import(simd ? "./kelvane-model.js" : "./kelvane-model-plain.js")).default;
  const model = new PageModel(await factory());
  model.simd = simd;
  return model;
}

export class PageModel {
  constructor(module) {
    this.module = module;
    this.fieldEdge = module._PageFieldEdge();
    this.gridExtent = module._PageGridExtent();
    this.defaults = Object.fromEntries(
        EDIT_SETTINGS.map((name, i) => [name, module._PageSetting(i, 1)]));
    // The field's colours as [r, g, b], the window's.
    const rgb = (argb) => [(argb >>> 16) & 255, (argb >>> 8) & 255, argb & 255];
    this.colours = {fish: rgb(module._PageColour(0)), shark: rgb(module._PageColour(1)),
                    empty: rgb(module._PageColour(2)), guideLine: rgb(module._PageColour(3))};
    // The rules' parameters as the address reads them: flag, lowest, highest, switch.
    this.parameters = Array.from({length: module._PageParameterCount()}, (_, i) => ({
      flag: this.#readText(module._PageParameterFlag(i)),
      lowest: module._PageParameterLowest(i),
      highest: module._PageParameterHighest(i),
      isSwitch: module._PageParameterIsSwitch(i) !== 0,
    }));
  }

  // A NUL-terminated text of the module's.
  #readText(address) {
    const heap = this.module.HEAPU8;
    return new TextDecoder().decode(heap.subarray(address, heap.indexOf(0, address)));
  }

  // The text goes through the module's memory as UTF-8: a character beyond ASCII is no
  // digit and no space, so it ends a number wherever it stands.
  #writeText(text) {
    const bytes = encoder.encode(text);
    const address = this.module._PageTextBuffer(bytes.length);
    this.module.HEAPU8.set(bytes, address);
    return bytes.length;
  }
  // The number at the start of the text, 0 when there is none (the settings edits).
  lenientInteger(text) {
    return this.module._PageLenientInteger(this.#writeText(text));
  }
  // The value when the whole text is one integer, else null (the delay edit).
  strictInteger(text) {
    return this.module._PageStrictInteger(this.#writeText(text)) ? this.module._PageStrictValue()
                                                                 : null;
  }

  // values: the lenient value of each edit, by the names of EDIT_SETTINGS.
  setEditValues(values) {
    this.module._PageSetEditValues(...EDIT_SETTINGS.map((name) => values[name]));
  }
  // The settings in force, after the fallbacks, by the names of EDIT_SETTINGS.
  settings() {
    return Object.fromEntries(EDIT_SETTINGS.map((name, i) => [name, this.module._PageSetting(i, 0)]));
  }
  setSwitches(variant2, stopAtExtinction) {
    this.module._PageSetSwitches(variant2 ? 1 : 0, stopAtExtinction ? 1 : 0);
  }
  reseed(seed) { this.module._PageReseed(seed); }

  halted() { return this.module._PageHalted() !== 0; }
  startRun() { this.module._PageStartRun(); }
  stopRun() { this.module._PageStopRun(); }
  runCycles(count) { return this.module._PageRunCycles(count); }
  // Each returns false when it only ended the run in progress.
  singleStep() { return this.module._PageSingleStep() !== 0; }
  initialSituation() { return this.module._PageInitialSituation() !== 0; }
  deleteField() { return this.module._PageDeleteField() !== 0; }
  repaint() { this.module._PageRepaint(); }

  shown() {
    return {chronon: this.module._PageShownChronon(), fish: this.module._PageShownFish(),
            sharks: this.module._PageShownSharks()};
  }
  // Hands every (chronon, fish, sharks) shown since the last call to take(c, f, s).
  takeShown(take) {
    const length = this.module._PageShownLength();
    const first = this.module._PageShown() / 4;
    const heap = this.module.HEAP32;
    for (let i = first; i < first + length; i += 3) {
      take(heap[i], heap[i + 1], heap[i + 2]);
    }
    this.module._PageTakeShown();
  }

  // The last drawn picture: two age planes of gridExtent columns, or blank.
  picture() {
    const size = this.gridExtent * this.gridExtent;
    const heap = this.module.HEAPU8;
    const fish = this.module._PagePictureFish();
    const sharks = this.module._PagePictureSharks();
    return {version: this.module._PagePictureVersion(), blank: this.module._PagePictureBlank() !== 0,
            chronon: this.module._PagePictureChronon(),
            fish: heap.subarray(fish, fish + size), sharks: heap.subarray(sharks, sharks + size)};
  }
  pictureVersion() { return this.module._PagePictureVersion(); }
  // The picture's cells in their colours, one RGBA pixel each, fieldEdge rows of fieldEdge.
  pictureCells() {
    const cells = this.module._PagePictureCells();
    return this.module.HEAPU8.subarray(cells, cells + this.fieldEdge * this.fieldEdge * 4);
  }

  // The whole run for the graph: at most 1024 spans of chronons, each with its lowest and
  // highest counts (the window's PopulationSeries).
  series() {
    const spans = this.module._PageSeriesSpans() / 4;
    const length = this.module._PageSeriesLength();
    return {revision: this.module._PageSeriesRevision(), length,
            fishPeak: this.module._PageSeriesFishPeak(),
            sharkPeak: this.module._PageSeriesSharkPeak(),
            spans: this.module.HEAP32.subarray(spans, spans + 9 * length)};
  }
  seriesRevision() { return this.module._PageSeriesRevision(); }
}
