// The run loop of the page: the window's loop (set StepRequested, one cycle, the pause,
// then whatever the user did meanwhile) without holding up the page. With no delay the
// cycles run in slices of a few milliseconds; between two slices the browser handles
// input and draws, so every command acts between two chronons, as in the window. With a
// delay each cycle is followed by a pause of delay² milliseconds, during which the page
// stays responsive (a command may end the run during the pause).
const SLICE_MS = 12;
const CYCLES_PER_CALL = 8;  // about half a millisecond of model time
const LONGEST_TIMER_MS = 2 ** 31 - 1;

export class RunLoop {
  // afterCycles(): hands on what the cycles showed; ended(): the run is over.
  constructor(model, afterCycles, ended) {
    this.model = model;
    this.afterCycles = afterCycles;
    this.ended = ended;
    this.delayLevel = 0;
    this.running = false;
    this.generation = 0;  // a slice of an earlier run that is still queued does nothing
    this.channel = new MessageChannel();
    this.channel.port1.onmessage = (message) => this.#slice(message.data);
    this.timer = null;
  }

  start() {
    this.model.startRun();
    this.running = true;
    this.generation += 1;
    this.lastCycle = null;  // the first cycle of a run comes at once
    this.#slice(this.generation);
  }

  // Ends the run; the loop notices it at once rather than after a pause.
  stop() {
    this.model.stopRun();
    if (this.running) {
      this.#finish();
    }
  }

  // A new delay acts from the cycle in progress on: a long pause under way is cut short.
  setDelay(level) {
    this.delayLevel = level;
    if (this.running && this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
      this.#schedule(this.generation);
    }
  }

  #slice(generation) {
    if (generation !== this.generation || !this.running) {
      return;
    }
    this.timer = null;
    if (this.model.halted()) {
      this.#finish();
      return;
    }
    if (this.delayLevel > 0) {
      if (this.#pauseLeft() > 0) {  // a pause longer than one timer allows
        this.#schedule(generation);
        return;
      }
      this.model.runCycles(1);
      this.lastCycle = performance.now();
    } else {
      const deadline = performance.now() + SLICE_MS;
      do {
        this.model.runCycles(CYCLES_PER_CALL);
      } while (!this.model.halted() && performance.now() < deadline);
      this.lastCycle = performance.now();
    }
    this.afterCycles();
    if (this.model.halted()) {
      this.#finish();
      return;
    }
    this.#schedule(generation);
  }

  #schedule(generation) {
    if (this.delayLevel > 0) {
      this.timer = setTimeout(() => this.#slice(generation),
                              Math.min(this.#pauseLeft(), LONGEST_TIMER_MS));
    } else {
      this.channel.port2.postMessage(generation);
    }
  }

  #pauseLeft() {
    if (this.lastCycle === null || this.delayLevel <= 0) {
      return 0;
    }
    return Math.max(0, this.lastCycle + this.delayLevel * this.delayLevel - performance.now());
  }

  #finish() {
    this.running = false;
    this.generation += 1;
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    this.ended();
  }
}
