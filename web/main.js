// The page: the window's side panel, field and commands around the model, the address's
// settings and the run's address, the keys, the graph and the drawing at the screen's
// refresh.
import {addressNames, readAddress, runAddress} from "./address.js";
import {FieldPicture} from "./field.js";
import {PopulationGraph} from "./graph.js";
import {EDIT_SETTINGS, loadModel} from "./model.js";
import {PopulationRecord} from "./record.js";
import {RunLoop} from "./run.js";
import {SCENARIOS} from "./scenarios.js";

const GRAPH_REDRAW_MS = 250;  // the graph is redrawn a few times a second during a run
// A screen reader hears the counts after a step or a stop at once, during a run at most
// this often.
const ANNOUNCE_MS = 10_000;
// The spinners of the window: the delay goes 0..20, the step width 1..100; typed values
// beyond are accepted.
const SPINNERS = {"delay": [0, 20], "step-width": [1, 100]};
// How the settings of a run are named to its users.
const SETTING_NAMES = {
  "fish-percent": "fish percent", "shark-percent": "shark percent",
  "fish-breed": "fish reproduce time", "shark-breed": "shark reproduce time",
  "fasting": "fasting time", "variant2": "game variant 2", "no-stop": "no stop at extinction",
};
// Settings that act from the next placement on; the others act at once.
const PLACEMENT_ONLY = ["fish-percent", "shark-percent"];

const element = (id) => document.getElementById(id);

function drawSeed() {
  return crypto.getRandomValues(new Uint32Array(1))[0];
}

function showProblems(problems) {
  element("problem-lines").replaceChildren(...problems.map((text) => {
    const line = document.createElement("p");
    line.textContent = text;
    return line;
  }));
  element("address-problems").hidden = problems.length === 0;
}

// Keys a focused control handles itself: Space presses a button and ticks a box, Enter
// presses a button and follows a link; elsewhere Space steps and Enter starts and stops.
function ownsKey(target, key) {
  if (!(target instanceof HTMLElement)) {
    return false;
  }
  const tag = target.tagName;
  const checkbox = tag === "INPUT" && target.type === "checkbox";
  if (key === " ") {
    return tag === "BUTTON" || checkbox || tag === "SELECT";
  }
  return tag === "BUTTON" || checkbox || tag === "SELECT" || tag === "A";
}

class Page {
  constructor(model) {
    this.model = model;
    this.record = new PopulationRecord();
    this.field = new FieldPicture(element("field"), model);
    this.graph = new PopulationGraph(element("graph"), model.colours);
    this.names = addressNames(model.parameters);  // what the address holds
    this.run = new RunLoop(model, () => this.takeShown(), () => this.showRunState());
    this.seed = undefined;
    this.placed = null;  // the settings the population on the field was placed with
    this.embed = false;
    this.drawnVersion = null;
    this.graphRevision = null;
    this.graphDrawn = 0;
    this.announced = {text: "", at: -Infinity};
  }

  start() {
    const {settings, edited, problems} = readAddress(location.search, this.names);
    showProblems(problems);
    this.embed = settings.embed === true;
    document.body.classList.toggle("embed", this.embed);
    this.showSettings(settings);
    if ("delay" in settings) {
      element("delay").value = String(settings.delay);
    }
    this.readDelay();
    this.fillScenarios();
    this.connect();
    this.layout();
    new ResizeObserver(() => this.layout()).observe(document.body);
    this.newSituation("seed" in settings ? settings.seed : drawSeed());
    // The edits changed after that placement: shown as they were, in force from now on.
    if (Object.keys(edited).length > 0) {
      this.showSettings(edited);
    }
    requestAnimationFrame(() => this.frame());
  }

  // Writes settings by their address names into the edits and switches, then reads them.
  showSettings(settings) {
    for (const name of EDIT_SETTINGS) {
      if (name in settings) {
        element(name).value = String(settings[name]);
      }
    }
    if ("variant2" in settings) {
      element("variant2").checked = settings.variant2;
    }
    if ("no-stop" in settings) {
      element("stop-at-extinction").checked = !settings["no-stop"];
    }
    this.readEdits();
    this.readSwitches();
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
    element("shark-marks").addEventListener("change", () => {
      this.field.setSharkMarks(element("shark-marks").checked);
      this.drawnVersion = null;
    });
    element("simulation").addEventListener("click", () => this.startOrStop());
    element("single-step").addEventListener("click", () => this.singleStep());
    element("initial-situation").addEventListener("click", () => this.initialSituation());
    element("restart").addEventListener("click", () => this.restart());
    element("delete-field").addEventListener("click", () => this.deleteField());
    for (const button of document.querySelectorAll(".spin-up, .spin-down")) {
      button.addEventListener("click", () =>
          this.spin(button.dataset.for, button.classList.contains("spin-up") ? 1 : -1));
    }
    element("scenario").addEventListener("change", () => this.chooseScenario());
    element("copy-link").addEventListener("click", () => this.copyLink());
    element("counts-csv").addEventListener("click", (event) => this.offerCsv(event));
    element("field-png").addEventListener("click", () => this.offerPicture("field-png", element("field"), "field"));
    element("graph-png").addEventListener("click", () => this.offerPicture("graph-png", element("graph"), "graph"));
    element("dismiss-problems").addEventListener("click", () => {
      element("address-problems").hidden = true;
    });
    element("graph").addEventListener("pointermove", (event) => this.showGraphValue(event));
    element("graph").addEventListener("pointerleave", () => {
      element("graph-value").textContent = "";
    });
    // Capture: the keys act wherever the focus is, before an edit or a button sees them.
    document.addEventListener("keydown", (event) => this.key(event), {capture: true});
    document.addEventListener("keyup", (event) => {
      if (event.key === " " && !this.modified(event) && !ownsKey(event.target, " ")) {
        event.preventDefault();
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
    const owned = ownsKey(event.target, event.key);
    if (event.key === "F2" || (event.key === "Enter" && !owned)) {
      event.preventDefault();
      if (!event.repeat) {
        this.startOrStop();
      }
    } else if (event.key === "Enter" && event.target.type === "checkbox") {
      event.preventDefault();  // a box ticks on Enter as on Space
      event.target.click();
    } else if (event.key === " " && !owned) {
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

  fillScenarios() {
    const select = element("scenario");
    const choose = new Option("Choose a scenario…", "");
    select.append(choose, ...SCENARIOS.map((scenario) => new Option(scenario.title, scenario.name)));
  }

  // A scenario's settings (the others at their defaults) and its seed, placed at once.
  chooseScenario() {
    const scenario = SCENARIOS.find((known) => known.name === element("scenario").value);
    if (!scenario) {
      element("scenario-note").textContent = "";
      return;
    }
    this.run.stop();
    const {settings} = readAddress(scenario.query, this.names);
    this.showSettings({...this.model.defaults, "variant2": false, "no-stop": false, ...settings,
                       "step-width": this.model.settings()["step-width"]});
    element("scenario-note").textContent = scenario.note;
    this.newSituation(settings.seed);
    this.showRunState();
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

  // The same seed placed again with the settings in the edits: the run from its start.
  restart() {
    this.unlessRunning(() => this.newSituation(this.seed));
  }

  // A new population from this seed: the run kelvane-batch --seed makes with the same
  // settings.
  newSituation(seed) {
    this.seed = seed;
    this.model.reseed(seed);
    this.model.initialSituation();
    this.placed = this.runSettings();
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
    const text = `Chronon ${shown.chronon}: ${shown.fish} fish, ${shown.sharks} sharks.`;
    const now = performance.now();
    if (text !== this.announced.text && (!this.run.running || now - this.announced.at >= ANNOUNCE_MS)) {
      // Stopped, a change is told once it has settled (a held Space steps many times).
      clearTimeout(this.announceTimer);
      const delay = this.run.running ? 0 : 500;
      this.announced = {text, at: now};
      this.announceTimer = setTimeout(() => { element("announcement").textContent = text; }, delay);
    }
  }

  showRunState() {
    element("simulation").textContent = this.run.running ? "Stop (F2)" : "Simulation (F2)";
    document.body.dataset.running = String(this.run.running);
    this.showCounts();
  }

  // The settings of the run by their address names: the edits after their fallbacks and
  // the two switches.
  runSettings() {
    const inForce = this.model.settings();
    return {...Object.fromEntries(this.names.placed.filter((name) => name in inForce)
                                      .map((name) => [name, inForce[name]])),
            "variant2": element("variant2").checked,
            "no-stop": !element("stop-at-extinction").checked};
  }

  // The settings changed since the placement: {name: value now}.
  editedSettings() {
    const now = this.runSettings();
    return Object.fromEntries(this.names.placed.filter((name) => now[name] !== this.placed[name])
                                          .map((name) => [name, now[name]]));
  }

  // The run's address: in the address bar, behind "link to this run" and in the names of
  // the downloads; and what changed since the placement, in words.
  showLink() {
    if (this.seed === undefined) {
      return;
    }
    const edited = this.editedSettings();
    const inForce = this.model.settings();
    const pageSettings = {"step-width": inForce["step-width"], "delay": this.delayLevel,
                          "embed": this.embed};
    const defaults = {...this.model.defaults, "delay": 0};
    const base = location.href.split(/[?#]/)[0];  // also from a folder, where there is no origin
    const link = runAddress(this.names, base, this.seed, this.placed, edited, pageSettings, defaults);
    this.runQuery = new URL(runAddress(this.names, base, this.seed, this.placed, edited, {}, defaults)).search.slice(1);
    element("run-link").href = link;
    if (location.protocol !== "file:" && link !== location.href) {
      history.replaceState(null, "", link);
    }
    const changes = Object.entries(edited).map(([name, value]) => {
      const was = this.placed[name];
      const show = (v) => (typeof v === "boolean" ? (v ? "on" : "off") : String(v));
      return `${SETTING_NAMES[name]} ${show(was)} → ${show(value)}` +
             (PLACEMENT_ONLY.includes(name) ? " (from the next placement)" : "");
    });
    const note = element("changed");
    note.hidden = changes.length === 0;
    note.textContent = changes.length === 0 ? "" :
        `Changed since this population was placed: ${changes.join(", ")}. ` +
        "Restart this run places it again with them.";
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

  // The downloads are named by the run's address, so that a worksheet's file says which
  // run it shows: kelvane_seed-42_fish-breed-3.csv.
  fileName(kind, extension) {
    const run = this.runQuery.replaceAll("=", "-").replaceAll("&", "_");
    return `kelvane_${run}${kind ? `_${kind}` : ""}.${extension}`;
  }

  // The link downloads what it points at when clicked, so the file is made first: the
  // user's click is held back, the text is made in parts, each its own task (the page keeps
  // drawing and answering keys meanwhile), and the link is clicked once more when it points
  // at the file; that click goes through.
  async offerCsv(event) {
    const link = element("counts-csv");
    if (this.csvOffered) {
      this.csvOffered = false;
      return;
    }
    event.preventDefault();
    if (this.makingCsv) {
      return;
    }
    this.makingCsv = true;
    try {
      const parts = [];
      for (const part of this.record.csvParts()) {
        parts.push(part);
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      if (link.href.startsWith("blob:")) {
        URL.revokeObjectURL(link.href);
      }
      link.href = URL.createObjectURL(new Blob(parts, {type: "text/csv"}));
      link.download = this.fileName("", "csv");
    } finally {
      this.makingCsv = false;
    }
    this.csvOffered = true;
    link.click();
  }

  offerPicture(id, canvas, kind) {
    const link = element(id);
    link.href = canvas.toDataURL("image/png");
    link.download = this.fileName(kind, "png");
  }

  showGraphValue(event) {
    const rect = element("graph").getBoundingClientRect();
    const value = this.graph.valueAt(event.clientX - rect.left, this.model.series());
    element("graph-value").textContent = value ?? "";
  }

  layout() {
    const ratio = window.devicePixelRatio || 1;
    const area = element("field").parentElement;
    const narrow = window.matchMedia("(max-width: 45em)").matches;
    const graphArea = element("graph").parentElement;
    const graphHeight = Math.max(140, Math.min(320, window.innerHeight * (this.embed ? 0.28 : 0.32),
                                              graphArea.clientWidth * 0.55));
    this.graph.layout(graphArea.clientWidth, graphHeight, ratio);
    this.graphRevision = null;
    // The largest square the field's column has room for; beside the panel also no higher
    // than the window, and in a course page's frame with room for the graph below.
    const width = area.clientWidth;
    const top = area.getBoundingClientRect().top + window.scrollY;
    let space = narrow ? width : Math.min(width, window.innerHeight - top);
    if (this.embed) {
      const below = document.querySelector(".side").getBoundingClientRect().height;
      space = Math.min(width, window.innerHeight - top - below);
    }
    if (this.field.layout(Math.max(space, 146 / ratio), ratio)) {
      this.drawnVersion = null;
    }
    this.field.place(width);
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
    const revision = this.model.seriesRevision();
    if (revision !== this.graphRevision &&
        (!this.run.running || now - this.graphDrawn >= GRAPH_REDRAW_MS)) {
      this.graph.draw(this.model.series());
      this.graphRevision = revision;
      this.graphDrawn = now;
    }
    requestAnimationFrame(() => this.frame());
  }
}

// A loaded page keeps working without a network: its files are kept by a service worker.
function keepForOffline() {
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    navigator.serviceWorker.register("sw.js").catch(() => {
      // Without it the page works as before, only not offline.
    });
  }
}

// The single-file page hands its inline module's factory here.
export function startPage(loader = null) {
  if (location.protocol === "file:" && loader === null) {
    return;  // offline.js says why and what to do
  }
  if (loader === null) {
    keepForOffline();
  }
  loadModel(loader).then((model) => {
    const page = new Page(model);
    page.start();
    document.body.dataset.simd = String(model.simd);
  }, (error) => {
    showProblems([`The simulation could not be loaded in this browser: ${error}`]);
  });
}

if (!document.documentElement.hasAttribute("data-single-file")) {
  startPage();
}
