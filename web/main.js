// The page: the window's side panel, field and commands around the model, the address's
// settings, the keys, the graph and the drawing at the screen's refresh.
import {readAddress, runAddress} from "./address.js";
import {FieldPicture} from "./field.js";
import {PopulationGraph} from "./graph.js";
import {EDIT_SETTINGS, loadModel} from "./model.js";
import {PopulationRecord} from "./record.js";
import {RunLoop} from "./run.js";

const GRAPH_REDRAW_MS = 250;  // the graph's whole record is redrawn a few times a second
// The spinners of the window: the delay goes 0..20, the step width 1..100; typed values
// beyond are accepted.
const SPINNERS = {"delay": [0, 20], "step-width": [1, 100]};

const element = (id) => document.getElementById(id);

function drawSeed() {
  return crypto.getRandomValues(new Uint32Array(1))[0];
}

function showProblems(target, problems) {
  target.replaceChildren(...problems.map((text) => {
    const line = document.createElement("p");
    line.textContent = text;
    return line;
  }));
  target.hidden = problems.length === 0;
}

class Page {
  constructor(model) {
    this.model = model;
    this.record = new PopulationRecord();
    this.field = new FieldPicture(element("field"), model.fieldEdge, model.gridExtent);
    this.graph = new PopulationGraph(element("graph"), this.record);
    this.run = new RunLoop(model, () => this.takeShown(), () => this.showRunState());
    this.seed = 0;
    this.drawnVersion = null;
    this.graphVersion = null;
    this.graphDrawn = 0;
  }

  start() {
    const {settings, problems} = readAddress(location.search);
    showProblems(element("address-problems"), problems);
    for (const name of EDIT_SETTINGS) {
      if (name in settings) {
        element(name).value = String(settings[name]);
      }
    }
    if ("delay" in settings) {
      element("delay").value = String(settings.delay);
    }
    if ("variant2" in settings) {
      element("variant2").checked = settings.variant2;
    }
    if ("no-stop" in settings) {
      element("stop-at-extinction").checked = !settings["no-stop"];
    }
    this.readEdits();
    this.readDelay();
    this.readSwitches();
    this.connect();
    this.layout();
    new ResizeObserver(() => this.layout()).observe(document.body);
    this.newSituation("seed" in settings ? settings.seed : drawSeed());
    requestAnimationFrame(() => this.frame());
  }

  connect() {
    for (const name of EDIT_SETTINGS) {
      element(name).addEventListener("input", () => this.readEdits());
    }
    element("delay").addEventListener("input", () => this.readDelay());
    for (const id of ["variant2", "stop-at-extinction"]) {
      element(id).addEventListener("change", () => this.readSwitches());
    }
    element("guide-lines").addEventListener("change", () => this.switchGuideLines());
    element("simulation").addEventListener("click", () => this.startOrStop());
    element("single-step").addEventListener("click", () => this.singleStep());
    element("initial-situation").addEventListener("click", () => this.initialSituation());
    element("delete-field").addEventListener("click", () => this.deleteField());
    for (const button of document.querySelectorAll(".spin-up, .spin-down")) {
      button.addEventListener("click", () =>
          this.spin(button.dataset.for, button.classList.contains("spin-up") ? 1 : -1));
    }
    element("copy-link").addEventListener("click", () => this.copyLink());
    element("counts-csv").addEventListener("click", () => this.offerCsv());
    // Capture: the keys act wherever the focus is, before an edit or a button sees them.
    document.addEventListener("keydown", (event) => this.key(event), {capture: true});
    document.addEventListener("keyup", (event) => {
      if (event.key === " " && !this.modified(event)) {
        event.preventDefault();  // no click of a focused button on release
      }
    }, {capture: true});
  }

  modified(event) {
    return event.ctrlKey || event.altKey || event.metaKey;
  }

  key(event) {
    if (this.modified(event)) {
      return;
    }
    if (event.key === "F2") {
      event.preventDefault();
      if (!event.repeat) {
        this.startOrStop();
      }
    } else if (event.key === " ") {
      // Space steps even in an edit, as in the window: it never types a space there.
      event.preventDefault();
      this.singleStep();
    } else if (event.key === "Escape") {
      event.preventDefault();
      this.run.stop();
    } else if ((event.key === "ArrowUp" || event.key === "ArrowDown") &&
               event.target.id in SPINNERS) {
      event.preventDefault();
      this.spin(event.target.id, event.key === "ArrowUp" ? 1 : -1);
    }
  }

  // --- settings --------------------------------------------------------------------------

  // All six lenient edits are read on every change of any of them, as in the window.
  readEdits() {
    const values = {};
    for (const name of EDIT_SETTINGS) {
      values[name] = this.model.lenientInteger(element(name).value);
    }
    this.model.setEditValues(values);
    this.showLink();
  }

  // The delay is read strictly: a text that is not wholly an integer is refused with a
  // message, and the delay stays as it was.
  readDelay() {
    const text = element("delay").value;
    const value = this.model.strictInteger(text);
    const problem = element("delay-problem");
    if (value === null) {
      problem.textContent = `'${text}' is not a valid integer value.`;
      problem.hidden = false;
      return;
    }
    problem.hidden = true;
    this.delayLevel = value;
    this.run.setDelay(value);
    this.showLink();
  }

  readSwitches() {
    this.model.setSwitches(element("variant2").checked, element("stop-at-extinction").checked);
    this.showLink();
  }

  // A spinner step writes the new position into its edit, which is then read as typed.
  spin(id, direction) {
    const [lowest, highest] = SPINNERS[id];
    const edit = element(id);
    const now = this.model.lenientInteger(edit.value);
    const next = Math.min(highest, Math.max(lowest, now + direction));
    if (next !== now || String(next) !== edit.value) {
      edit.value = String(next);
      edit.dispatchEvent(new Event("input"));
    }
  }

  // --- commands --------------------------------------------------------------------------

  startOrStop() {
    if (this.run.running) {
      this.run.stop();
    } else {
      this.run.start();
    }
    this.showRunState();
  }

  // During a run a single step, a new situation or clearing the field only ends the run,
  // as in the window; given again then, they act.
  unlessRunning(command) {
    if (this.run.running) {
      this.run.stop();
    } else {
      command();
      this.takeShown();
    }
  }

  singleStep() {
    this.unlessRunning(() => this.model.singleStep());
  }

  initialSituation() {
    this.unlessRunning(() => this.newSituation(drawSeed()));
  }

  // A new population from this seed: the run kelvane-batch --seed makes with the same
  // settings.
  newSituation(seed) {
    this.seed = seed;
    this.model.reseed(seed);
    this.model.initialSituation();
    this.takeShown();
    element("seed").textContent = String(seed);
    this.showLink();
  }

  deleteField() {
    this.unlessRunning(() => this.model.deleteField());
  }

  switchGuideLines() {
    this.field.setGuideLines(element("guide-lines").checked);
    this.model.repaint();
    this.takeShown();
    this.drawnVersion = null;
  }

  // --- what is shown ---------------------------------------------------------------------

  takeShown() {
    this.model.takeShown((chronon, fish, sharks) => this.record.add(chronon, fish, sharks));
    this.showCounts();
  }

  showCounts() {
    const shown = this.model.shown();
    element("chronon").textContent = String(shown.chronon);
    element("field-size").textContent = String(this.model.fieldEdge);
    element("fish").textContent = String(shown.fish);
    element("sharks").textContent = String(shown.sharks);
  }

  showRunState() {
    element("simulation").textContent = this.run.running ? "Stop (F2)" : "Simulation (F2)";
    document.body.dataset.running = String(this.run.running);
  }

  settingsForAddress() {
    const settings = {...this.model.settings(), "delay": this.delayLevel,
                      "variant2": element("variant2").checked,
                      "no-stop": !element("stop-at-extinction").checked};
    return settings;
  }

  showLink() {
    if (this.seed === undefined) {
      return;
    }
    const base = location.origin + location.pathname;
    element("run-link").href = runAddress(base, this.seed, this.settingsForAddress(),
                                          {...this.model.defaults, "delay": 0});
  }

  async copyLink() {
    const link = element("run-link").href;
    try {
      await navigator.clipboard.writeText(link);
      element("copy-link").textContent = "Copied";
    } catch {
      // No clipboard for this page (not a secure origin): the link is there to copy by hand.
      element("copy-link").textContent = "Copy the link above";
    }
    setTimeout(() => { element("copy-link").textContent = "Copy"; }, 2000);
  }

  offerCsv() {
    const link = element("counts-csv");
    if (link.href.startsWith("blob:")) {
      URL.revokeObjectURL(link.href);
    }
    link.href = URL.createObjectURL(new Blob([this.record.csv()], {type: "text/csv"}));
    link.download = `kelvane-seed${this.seed}.csv`;
  }

  layout() {
    const ratio = window.devicePixelRatio || 1;
    const area = element("field").parentElement;
    const narrow = window.matchMedia("(max-width: 45em)").matches;
    // The largest square the field's column has room for; on a wide screen also no
    // higher than the window, so that the panel's buttons stay in view.
    const width = area.clientWidth;
    const space = narrow ? width : Math.min(width, window.innerHeight);
    if (this.field.layout(Math.max(space, 146 / ratio), ratio)) {
      this.drawnVersion = null;
    }
    const graphArea = element("graph").parentElement;
    this.graph.layout(graphArea.clientWidth, Math.max(160, Math.min(320, window.innerHeight / 3)),
                      ratio);
    this.graphVersion = null;
  }

  frame() {
    const version = this.model.pictureVersion();
    if (version !== this.drawnVersion) {
      const picture = this.model.picture();
      this.field.draw(picture);
      this.drawnVersion = version;
      // The chronon on screen, for scripts that compare the picture with the counts.
      element("field").dataset.chronon = picture.blank ? "" : String(picture.chronon);
    }
    this.showCounts();
    const now = performance.now();
    if (this.record.version !== this.graphVersion &&
        (!this.run.running || now - this.graphDrawn >= GRAPH_REDRAW_MS)) {
      this.graph.draw();
      this.graphVersion = this.record.version;
      this.graphDrawn = now;
    }
    requestAnimationFrame(() => this.frame());
  }
}

loadModel().then((model) => new Page(model).start(), (error) => {
  showProblems(element("address-problems"),
               [`The simulation could not be loaded in this browser: ${error}`]);
});
