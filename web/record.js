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

  // The rows as kelvane-batch writes a single run, as parts of at most `rowsPerPart` rows,
  // each the ASCII bytes of its lines. The rows are copied first, so that a run going on
  // while the parts are made changes nothing in them; between two parts the generator
  // yields, so that a caller can give the page back to the browser (a million rows are
  // 17 MB of text: made in one piece they would freeze the page for a good part of a second).
  * csvParts(rowsPerPart = 16384) {
    const length = this.length;
    const first = this.first;
    const fish = this.inOrder(this.fishCounts);
    const sharks = this.inOrder(this.sharkCounts);
    yield new TextEncoder().encode("chronon,fish,sharks\n");
    for (let begin = 0; begin < length; begin += rowsPerPart) {
      const end = Math.min(length, begin + rowsPerPart);
      // A line is at most 16 + 1 + 4 + 1 + 4 + 1 bytes (a chronon below 2^53, counts of
      // at most four digits).
      const bytes = new Uint8Array((end - begin) * 27);
      let at = 0;
      for (let k = begin; k < end; ++k) {
        at = writeDecimal(bytes, at, first + k);
        bytes[at++] = COMMA;
        at = writeDecimal(bytes, at, fish[k]);
        bytes[at++] = COMMA;
        at = writeDecimal(bytes, at, sharks[k]);
        bytes[at++] = NEWLINE;
      }
      yield bytes.subarray(0, at);
    }
  }

  // The whole table as one string (small records, tests).
  csv() {
    const decoder = new TextDecoder();
    return Array.from(this.csvParts(), (part) => decoder.decode(part)).join("");
  }

  // A copy of one ring's kept rows, oldest first.
  inOrder(ring) {
    const rows = new Uint16Array(this.length);
    const head = Math.min(this.length, this.capacity - this.start);
    rows.set(ring.subarray(this.start, this.start + head));
    rows.set(ring.subarray(0, this.length - head), head);
    return rows;
  }
}

const COMMA = 0x2c;
const NEWLINE = 0x0a;
const ZERO = 0x30;

// Writes the decimal digits of a whole number n ≥ 0 at `at`; returns the place after them.
function writeDecimal(bytes, at, n) {
  let digits = 1;
  for (let rest = n; rest >= 10; rest = Math.floor(rest / 10)) {
    ++digits;
  }
  for (let i = at + digits - 1; i >= at; --i) {
    bytes[i] = ZERO + (n % 10);
    n = Math.floor(n / 10);
  }
  return at + digits;
}
