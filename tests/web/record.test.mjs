// The page's record of counts and its CSV, in node alone: the table must be the batch
// runner's for whatever the ring holds, whichever way it is cut into parts.
import assert from "node:assert/strict";
import {describe, it} from "node:test";

import {PopulationRecord} from "../../web/record.js";

// The CSV as the batch runner writes it, from (chronon, fish, sharks) rows.
function table(rows) {
  return ["chronon,fish,sharks", ...rows.map((row) => row.join(","))].join("\n") + "\n";
}

function text(parts) {
  const decoder = new TextDecoder();
  return Array.from(parts, (part) => decoder.decode(part)).join("");
}

describe("the counts as CSV", () => {
  const cases = [
    // name, capacity, rows added, rows kept, part size
    ["nothing shown", 8, [], [], 4],
    ["one row", 8, [[1, 2592, 518]], [[1, 2592, 518]], 4],
    ["a chronon shown again replaces its row", 8,
     [[1, 10, 5], [2, 11, 6], [2, 0, 5184]], [[1, 10, 5], [2, 0, 5184]], 4],
    ["another run starts afresh", 8, [[1, 10, 5], [2, 11, 6], [1, 9, 9]], [[1, 9, 9]], 4],
    ["the ring keeps the latest rows, in order across its end", 4,
     [[1, 1, 1], [2, 2, 2], [3, 3, 3], [4, 4, 4], [5, 5, 5], [6, 6, 6]],
     [[3, 3, 3], [4, 4, 4], [5, 5, 5], [6, 6, 6]], 3],
    ["parts end exactly at the last row", 8,
     [[99, 0, 0], [100, 9, 90], [101, 1000, 4999]], [[99, 0, 0], [100, 9, 90], [101, 1000, 4999]], 3],
    ["large chronons and zero counts", 8,
     [[9007199254740990, 0, 0], [9007199254740991, 5184, 0]],
     [[9007199254740990, 0, 0], [9007199254740991, 5184, 0]], 1],
  ];
  for (const [name, capacity, added, kept, rowsPerPart] of cases) {
    it(name, () => {
      const record = new PopulationRecord(capacity);
      for (const [chronon, fish, sharks] of added) {
        record.add(chronon, fish, sharks);
      }
      assert.equal(text(record.csvParts(rowsPerPart)), table(kept));
      assert.equal(record.csv(), table(kept));
    });
  }

  it("a part made later holds the rows as they were when the first part was asked for", () => {
    const record = new PopulationRecord(4);
    for (let chronon = 1; chronon <= 3; ++chronon) {
      record.add(chronon, chronon, 0);
    }
    const parts = record.csvParts(1);
    const first = parts.next().value;
    record.add(4, 4, 0);
    record.add(5, 5, 0);
    assert.equal(text([first, ...parts]), table([[1, 1, 0], [2, 2, 0], [3, 3, 0]]));
  });
});
