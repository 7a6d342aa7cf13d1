// The counts of the shown chronons of the current run, for the CSV (the graph draws the
// module's series). A run is a sequence of consecutive chronons: a chronon shown again
// replaces its row, any other than the next one (a new situation, a cleared field) starts
// a new run. The latest `capacity` chronons are kept (4 bytes each), so a page left
// running for days stays small.
export class PopulationRecord {
  constructor(capacity = 1 << 20) {
    this.capacity = capacity;
    this.fishCounts = new Uint16Array(capacity);  // a count is at most the 5184 cells
    this.sharkCounts = new Uint16Array(capacity);
    this.clear();
  }

  clear() {
    this.first = 0;   // chronon of the oldest kept row
    this.length = 0;
    this.start = 0;   // its place in the ring
  }

  get last() { return this.first + this.length - 1; }

  add(chronon, fish, sharks) {
    if (this.length === 0 || (chronon !== this.last && chronon !== this.last + 1)) {
      this.clear();
      this.first = chronon;
    } else if (chronon === this.last) {
      this.length -= 1;
    } else if (this.length === this.capacity) {
      this.start = (this.start + 1) % this.capacity;
      this.first += 1;
      this.length -= 1;
    }
    const i = (this.start + this.length) % this.capacity;
    this.fishCounts[i] = fish;
    this.sharkCounts[i] = sharks;
    this.length += 1;
  }

  // Row k (0 = oldest kept).
  fish(k) { return this.fishCounts[(this.start + k) % this.capacity]; }
  sharks(k) { return this.sharkCounts[(this.start + k) % this.capacity]; }

  // The rows as kelvane-batch writes a single run.
  csv() {
    const lines = ["chronon,fish,sharks"];
    for (let k = 0; k < this.length; ++k) {
      lines.push(`${this.first + k},${this.fish(k)},${this.sharks(k)}`);
    }
    return lines.join("\n") + "\n";
  }
}
