// The page in Debian's chromium: its first picture and its runs against the batch runner's
// rows, its commands and keys, its reading of the edits and of the address, the colours
// of its picture, its layout on a phone and a projector, and its chronon rate.
import assert from "node:assert/strict";
import {execFileSync, spawnSync} from "node:child_process";
import {readdirSync, readFileSync, writeFileSync} from "node:fs";
import {dirname, join} from "node:path";
import {fileURLToPath} from "node:url";
import {after, before, describe, it} from "node:test";

import {BATCH, Browser, batchRows, caption, counts, linkSettings, OUT_DIR, PAGE_DIR, pageRows,
        running} from "./browser.mjs";
import {servePage} from "../../web/serve.mjs";

const browser = new Browser();
before(() => browser.open());
after(() => browser.close());

// Runs the page (F2) until it stops by itself or shows `chronons`, then stops it (Esc).
async function runUntil(page, chronons) {
  await page.keyboard.press("F2");
  await page.waitForFunction((k) => document.body.dataset.running !== "true" ||
                                    Number(document.getElementById("chronon").textContent) >= k,
                             chronons, {timeout: 120_000});
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => document.body.dataset.running !== "true");
}

describe("the same seed gives the batch runner's run", () => {
  it("shows the batch runner's first row as its first picture", async () => {
    for (const query of ["seed=42", "seed=7&fish-percent=30&shark-percent=10",
                         "seed=4294967295&fish-breed=3&shark-breed=10", "seed=0&fish-percent=99&shark-percent=5"]) {
      const page = await browser.page(`?${query}`);
      const [first] = batchRows(query, 1);
      assert.deepEqual(await counts(page), {chronon: first[0], fish: first[1], sharks: first[2],
                                            seed: Number(new URLSearchParams(query).get("seed"))},
                       query);
      assert.equal(await page.locator("#field-size").textContent(), "72");
      await page.close();
    }
  });

  // Each run at full speed; the page's rows (its CSV) equal the batch runner's, chronon
  // for chronon. `ends`: the page stops by itself where the batch runner stops.
  const runs = [
    {query: "seed=42&fish-breed=3&shark-breed=10", chronons: 3000},
    {query: "seed=12345", chronons: 2000},
    {query: "seed=5&variant2=1", chronons: 2000},
    {query: "seed=99&fish-percent=20&shark-percent=20&step-width=7", chronons: 1500},
    // The fish die out.
    {query: "seed=3&fish-breed=9&shark-breed=3&fasting=8", ends: "fish extinct"},
    {query: "seed=1641947476&fish-breed=5&shark-breed=6&fasting=4", ends: "fish extinct"},
    // The sharks starve at once and the fish fill the field.
    {query: "seed=2&fish-percent=1&fish-breed=12&fasting=1", ends: "field full of fish"},
    // Without the stop the run goes on past the fish's end.
    {query: "seed=3&fish-breed=9&shark-breed=3&fasting=8&no-stop=1", chronons: 300},
  ];
  for (const {query, chronons, ends} of runs) {
    it(`runs ${query} as the batch runner does${ends ? ` until the ${ends}` : ""}`, async () => {
      const page = await browser.page(`?${query}`);
      await runUntil(page, chronons ?? 1_000_000);
      const rows = await pageRows(page);
      const expected = batchRows(query, ends ? 1_000_000 : rows.length);
      if (ends) {
        assert.equal(rows.length, expected.length, "the page stops where the batch runner does");
        const [, fish] = rows.at(-1);
        assert.equal(fish, ends === "fish extinct" ? 0 : 72 * 72);
      } else {
        assert.ok(rows.length >= chronons, `${rows.length} rows`);
      }
      assert.deepEqual(rows, expected);
      await page.close();
    });
  }

  it("single steps show the batch runner's rows, one chronon behind the world", async () => {
    const query = "seed=42";
    const page = await browser.page(`?${query}`);
    const expected = batchRows(query, 6);
    // The first step shows chronon 1 again and computes chronon 2, which the next shows.
    const shownAfter = [1, 1, 2, 3, 4, 5];
    for (let step = 0; step < shownAfter.length; ++step) {
      if (step > 0) {
        // Space from an edit, the button, and Space on the button (which presses it).
        if (step === 1) {
          await page.locator("#fish-percent").focus();
          await page.keyboard.press("Space");
        } else if (step === 2) {
          await page.locator("#single-step").click();
        } else {
          await page.locator("#single-step").focus();
          await page.keyboard.press("Space");
        }
      }
      const [chronon, fish, sharks] = expected[shownAfter[step] - 1];
      assert.deepEqual(await counts(page), {chronon, fish, sharks, seed: 42}, `step ${step}`);
    }
    // Space stepped; it typed nothing into the edit.
    assert.equal(await page.locator("#fish-percent").inputValue(), "50");
    await page.close();
  });

  it("the address and the link reproduce the run on the screen, edits and all", async () => {
    const page = await browser.page("");
    const drawn = await counts(page);
    const address = () => new URL(page.url()).search.slice(1);
    assert.equal(address(), `seed=${drawn.seed}`, "the drawn seed is in the address bar");
    // Edits after the placement are carried as such: the link places the population the
    // screen shows (fish percent 50), then shows the edits as they were changed.
    await page.locator("#fish-percent").fill("40");
    await page.locator("#variant2").check();
    const link = await page.locator("#run-link").getAttribute("href");
    assert.match(link, new RegExp(`\\?seed=${drawn.seed}&edited-fish-percent=40&edited-variant2=1$`));
    assert.equal(page.url(), link, "the address bar follows");
    assert.match(await page.locator("#changed").textContent(), /fish percent 50 → 40.*game variant 2 off → on/);
    const again = await browser.page(link.slice(link.indexOf("?")));
    assert.deepEqual(await counts(again), drawn);
    assert.equal(await again.locator("#fish-percent").inputValue(), "40");
    assert.equal(await again.locator("#variant2").isChecked(), true);
    assert.equal(await again.locator("#run-link").getAttribute("href"), link);
    await again.close();

    // Restart this run: the same seed placed with the edits, and the address says so.
    await page.locator("#restart").click();
    const restarted = await counts(page);
    assert.equal(restarted.seed, drawn.seed);
    assert.equal(address(), `seed=${drawn.seed}&fish-percent=40&variant2=1`);
    assert.equal(await page.locator("#changed").isVisible(), false);
    await runUntil(page, 200);
    const named = {};
    const rows = await pageRows(page, named);
    assert.deepEqual(rows, batchRows(address(), rows.length));
    assert.equal(named.name, `kelvane_seed-${drawn.seed}_fish-percent-40_variant2-1.csv`);
    await page.close();
  });
});

describe("the commands and keys", () => {
  it("F2 starts and stops, Esc stops, and the caption follows", async () => {
    const page = await browser.page("?seed=42&no-stop=1");
    assert.equal(await caption(page), "Simulation (F2)");
    await page.keyboard.press("F2");
    assert.equal(await caption(page), "Stop (F2)");
    await page.waitForFunction(() => Number(document.getElementById("chronon").textContent) > 20);
    await page.keyboard.press("F2");
    assert.equal(await running(page), false);
    assert.equal(await caption(page), "Simulation (F2)");
    await page.locator("#simulation").click();
    assert.equal(await running(page), true);
    await page.keyboard.press("Escape");
    assert.equal(await running(page), false);
    assert.equal(await caption(page), "Simulation (F2)");
    await page.close();
  });

  it("Space and Enter act on a focused button or box, and Enter starts and stops elsewhere",
     async () => {
    const page = await browser.page("?seed=42&no-stop=1");
    // [what has the focus, key, what changes]
    await page.locator("#variant2").focus();
    await page.keyboard.press("Space");
    assert.equal(await page.locator("#variant2").isChecked(), true, "Space ticks the box");
    await page.keyboard.press("Enter");
    assert.equal(await page.locator("#variant2").isChecked(), false, "Enter ticks it too");
    assert.equal((await counts(page)).chronon, 1, "neither stepped");
    await page.locator("#initial-situation").focus();
    await page.keyboard.press("Space");
    const fresh = await counts(page);
    assert.notEqual(fresh.seed, 42, "Space pressed Initial situation");
    assert.equal(fresh.chronon, 1);
    await page.locator("#fasting").focus();
    await page.keyboard.press("Enter");
    assert.equal(await running(page), true, "Enter in an edit starts the run");
    await page.waitForFunction(() => Number(document.getElementById("chronon").textContent) > 5);
    await page.keyboard.press("Enter");
    assert.equal(await running(page), false);
    await page.close();
  });

  it("during a run, Space, Initial situation and Delete game field only stop it", async () => {
    const page = await browser.page("?seed=42&no-stop=1");
    for (const command of [() => page.keyboard.press("Space"),
                           () => page.locator("#single-step").click(),
                           () => page.locator("#initial-situation").click(),
                           () => page.locator("#delete-field").click()]) {
      await page.keyboard.press("F2");
      await page.waitForFunction(() => Number(document.getElementById("chronon").textContent) > 5);
      await command();
      assert.equal(await running(page), false);
      const stopped = await counts(page);
      assert.ok(stopped.chronon > 5, "the run's state stays: no new situation, no empty field");
      assert.equal(stopped.seed, 42);
    }
    // Stopped, they act: a step shows the chronon the world is at, a new situation draws a
    // new seed, and the field is cleared. (Space on the button clicked last would press it.)
    const before = await counts(page);
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press("Space");
    assert.equal((await counts(page)).chronon, before.chronon + 1);
    await page.locator("#initial-situation").click();
    const fresh = await counts(page);
    assert.equal(fresh.chronon, 1);
    assert.notEqual(fresh.seed, 42);
    assert.deepEqual(await linkSettings(page), {seed: String(fresh.seed), "no-stop": "1"});
    assert.equal(new URL(page.url()).search, `?seed=${fresh.seed}&no-stop=1`, "the address bar follows");
    await page.locator("#delete-field").click();
    assert.deepEqual(await counts(page), {chronon: 1, fish: 0, sharks: 0, seed: fresh.seed});
    await page.close();
  });

  it("an empty field stops a run after one cycle, unless the stop is off", async () => {
    const page = await browser.page("?seed=42");
    await page.locator("#delete-field").click();
    await page.keyboard.press("F2");
    await page.waitForFunction(() => document.body.dataset.running !== "true");
    assert.equal((await counts(page)).chronon, 1, "the labels lag the world by one chronon");
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press("Space");
    assert.equal((await counts(page)).chronon, 2);
    await page.locator("#stop-at-extinction").uncheck();
    await page.keyboard.press("F2");
    await page.waitForFunction(() => Number(document.getElementById("chronon").textContent) > 50);
    assert.equal(await running(page), true);
    await page.keyboard.press("Escape");
    await page.close();
  });

  // The cases of tests/support/rule_changes.csv, which the window's cycle, the model's own
  // loop and the Python module show too: a setting changed once chronon `after` is shown
  // (right after the placement when it is 1) acts from the same chronon here.
  it("a setting changed between two chronons acts from the chronon it does in every host",
     async () => {
    const table = readFileSync(join(dirname(fileURLToPath(import.meta.url)),
                                    "../support/rule_changes.csv"), "utf8");
    const cases = new Map();
    for (const line of table.trim().split("\n").slice(1)) {
      const [seed, after, setting, value, ...row] = line.split(",");
      const key = [seed, after, setting, value].join(",");
      cases.set(key, [...(cases.get(key) ?? []), row.map(Number)]);
    }
    for (const [key, rows] of cases) {
      const [seed, after, setting, value] = key.split(",");
      const page = await browser.page(`?seed=${seed}`);
      const shown = [];
      const show = async () => {
        const {chronon, fish, sharks} = await counts(page);
        if (shown.length === 0 || shown.at(-1)[0] !== chronon) {
          shown.push([chronon, fish, sharks]);  // the first step shows chronon 1 again
        }
      };
      await show();
      let changed = false;
      for (let clicks = 0; shown.at(-1)[0] < rows.at(-1)[0]; ++clicks) {
        // After the placement (no step yet), or once the step showing `after` is done.
        if (!changed && (after === "1" ? clicks === 0 : shown.at(-1)[0] === Number(after))) {
          const edit = page.locator(`#${setting.replace("_", "-")}`);
          await (setting === "variant2" ? edit.setChecked(value === "1") : edit.fill(value));
          changed = true;
        }
        await page.locator("#single-step").click();
        await show();
      }
      assert.deepEqual(shown, rows, `${setting} changed after chronon ${after}, seed ${seed}`);
      await page.close();
    }
  });

  it("reads the edits leniently with the window's fallbacks", async () => {
    const page = await browser.page("?seed=1");
    // [edit, typed text, the setting in force; null: the default]
    const cases = [
      ["fish-percent", "", null], ["fish-percent", "12abc", "12"], ["fish-percent", " 7", "7"],
      ["fish-percent", "7 ", "7"], ["fish-percent", "0", null], ["fish-percent", "-5", null],
      ["shark-percent", "0x1F", "31"], ["shark-percent", "$1f", "31"], ["shark-percent", "3.9", null],
      ["fish-breed", "1", null], ["fish-breed", "300", "255"], ["fish-breed", "007", "7"],
      ["shark-breed", "- 5", null], ["shark-breed", "abc", null], ["shark-breed", "2", "2"],
      ["fasting", "256", null], ["fasting", "300", "44"], ["fasting", "-1", "255"],
      ["fasting", "1000", "232"], ["fasting", "-255", "1"],
      ["step-width", "0", null], ["step-width", "1e5", null], ["step-width", "250", "250"],
    ];
    for (const [edit, text, expected] of cases) {
      await page.locator(`#${edit}`).fill(text);
      assert.equal((await linkSettings(page))[edit] ?? null, expected, `${edit}: '${text}'`);
      await page.locator(`#${edit}`).fill("");
    }
    await page.close();
  });

  it("refuses a delay that is not wholly an integer and keeps the last one", async () => {
    const page = await browser.page("?seed=1");
    const problem = page.locator("#delay-problem");
    // [typed text, refused?, the delay in force afterwards]
    const cases = [["5", false, "5"], ["abc", true, "5"], ["", true, "5"], ["5 ", true, "5"],
                   ["-3", false, "-3"], ["50", false, "50"], ["1e5", true, "50"],
                   ["99999999999", true, "50"], ["0", false, undefined]];
    for (const [text, refused, delay] of cases) {
      await page.locator("#delay").fill(text);
      assert.equal(await problem.isVisible(), refused, `'${text}'`);
      if (refused) {
        assert.equal(await problem.textContent(), `'${text}' is not a valid integer value.`);
      }
      assert.equal((await linkSettings(page)).delay, delay, `'${text}'`);
    }
    // The spinners: arrow keys and buttons within 0..20 and 1..100.
    await page.locator("#delay").fill("19");
    await page.locator("#delay").press("ArrowUp");
    await page.locator("#delay").press("ArrowUp");
    assert.equal(await page.locator("#delay").inputValue(), "20");
    await page.locator("#step-width").press("ArrowDown");
    assert.equal(await page.locator("#step-width").inputValue(), "1");
    await page.locator(".spin-up[data-for=step-width]").click();
    assert.equal((await linkSettings(page))["step-width"], "2");
    await page.close();
  });

  it("a run with a delay pauses after every cycle and stops at once", async () => {
    // Delay 20: 400 ms after every cycle. Esc during a pause ends the run without waiting.
    const page = await browser.page("?seed=42&delay=20");
    await page.keyboard.press("F2");
    await page.waitForFunction(() => Number(document.getElementById("chronon").textContent) >= 2);
    await page.keyboard.press("Escape");
    assert.equal(await running(page), false);
    const {chronon} = await counts(page);
    assert.ok(chronon >= 2 && chronon < 10, `chronon ${chronon}`);
    await page.close();
  });
});

describe("settings in the address", () => {
  // [query, what the message says; null: no message, and the edits that show what holds]
  const cases = [
    ["?seed=42&fish-breed=3", null, {"fish-breed": "3"}],
    ["?fish-breed=1", "fish-breed in the address: 1 is not in 2..255; the default is kept.",
     {"fish-breed": "6"}],
    ["?fasting=abc", "fasting in the address: 'abc' is not a whole number; the default is kept.",
     {"fasting": "3"}],
    ["?shark-percent=2.5", "'2.5' is not a whole number", {"shark-percent": "3"}],
    ["?seed=-1", "seed in the address: -1 is not in 0..4294967295; a seed is drawn at random.", {}],
    ["?fish-percent=+5", "fish-percent in the address: '+5' is not a whole number", {"fish-percent": "50"}],
    ["?shark-breed=3&shark-breed=4&shark-breed=5&shark-breed=6",
     "The address gives shark-breed more than once (4 times); the default is kept.", {"shark-breed": "12"}],
    ["?seed=4294967296", "4294967296 is not in 0..4294967295", {}],
    ["?shark-breed=10&shark-breed=11", "gives shark-breed more than once", {"shark-breed": "12"}],
    ["?colour=red", "names 'colour', which is no setting here", {}],
    ["?variant2=maybe", "variant2 in the address: 'maybe' is neither", {}],
    ["?step-width=0&fish-percent=40", "step-width in the address: 0 is not in",
     {"step-width": "1", "fish-percent": "40"}],
  ];
  for (const [query, message, edits] of cases) {
    it(`${query}: ${message ?? "taken"}`, async () => {
      const page = await browser.page(query);
      const problems = page.locator("#address-problems");
      assert.equal(await problems.isVisible(), message !== null);
      if (message !== null) {
        assert.ok((await problems.textContent()).includes(message), await problems.textContent());
      }
      for (const [id, value] of Object.entries(edits)) {
        assert.equal(await page.locator(`#${id}`).inputValue(), value, id);
      }
      assert.equal(await page.locator("#variant2").isChecked(), false);
      await page.close();
    });
  }

  it("an address of thousands of characters keeps the page narrow, and its message goes away",
     async () => {
    const repeated = "shark-breed=3&shark-breed=4&shark-breed=5&shark-breed=6";
    const page = await browser.page(`?${"k".repeat(8000)}=1&seed=42&${repeated}`);
    const problems = page.locator("#address-problems");
    assert.match(await problems.textContent(), /'k{40}… \(8000 characters\)'/);
    assert.equal(await problems.locator("p").count(), 2, "one line for each name at fault");
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
    await page.locator("#dismiss-problems").click();
    assert.equal(await problems.isVisible(), false);
    await page.close();
  });

  it("a refused setting leaves the others in force", async () => {
    const page = await browser.page("?seed=42&fish-breed=0&no-stop=1");
    const [first] = batchRows("seed=42", 1);
    const shown = await counts(page);
    assert.deepEqual([shown.chronon, shown.fish, shown.sharks], first);
    assert.equal(await page.locator("#stop-at-extinction").isChecked(), false);
    await page.close();
  });
});

// The picture's pixels by colour, counted in a screenshot of the field.
async function fieldColours(page) {
  // The picture is drawn at the screen's refresh: let one pass.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const png = (await page.locator("#field").screenshot()).toString("base64");
  const pixels = await page.evaluate(async (base64) => {
    const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, image.width, image.height).data;
    const tally = {};
    for (let i = 0; i < data.length; i += 4) {
      const key = `${data[i]},${data[i + 1]},${data[i + 2]}`;
      tally[key] = (tally[key] ?? 0) + 1;
    }
    return {width: image.width, tally};
  }, png);
  return pixels;
}

describe("the picture", () => {
  it("has the window's colours and geometry: counted squares and guide lines", async () => {
    const page = await browser.page("?seed=42");
    await page.bringToFront();
    await runUntil(page, 120);
    const shown = await counts(page);
    const colours = await fieldColours(page);
    const {width, tally} = colours;
    assert.equal(await page.locator("#field").getAttribute("data-chronon"), String(shown.chronon));
    const cell = (width - 1) / 72;
    assert.ok(Number.isInteger(cell) && cell >= 2, `field ${width} pixels wide`);
    const fill = (cell - 1) ** 2;
    assert.equal(tally["64,64,255"], shown.fish * fill, "blue: fish");
    assert.equal(tally["208,0,0"], shown.sharks * fill, "dark red: sharks");
    // 73 lines each way, crossing in 73 × 73 pixels.
    assert.equal(tally["128,128,128"], 2 * 73 * width - 73 * 73, "grey: guide lines");
    assert.equal(tally["255,255,255"], (72 * 72 - shown.fish - shown.sharks) * fill);
    assert.equal(Object.keys(tally).length, 4, "no other colour");
    assert.deepEqual(await counts(page), shown);
    await page.screenshot({path: join(OUT_DIR, "kelvane-page.png"), fullPage: true});

    // Switching the guide lines runs a cycle without a step, as in the window: it shows
    // the chronon the world is at, one after the labels of the stopped run.
    await page.locator("#guide-lines").uncheck();
    const plain = await fieldColours(page);
    const now = await counts(page);
    assert.equal(now.chronon, shown.chronon + 1);
    assert.equal(plain.tally["128,128,128"], undefined, "no guide lines");
    assert.equal(plain.tally["64,64,255"], now.fish * fill);
    assert.equal(plain.tally["208,0,0"], now.sharks * fill);
    await page.close();
  });

  // [name, viewport]: the field fits the width, nothing scrolls sideways, the commands are there.
  for (const [name, viewport] of [["phone", {width: 390, height: 844}],
                                  ["projector", {width: 1920, height: 1080}]]) {
    it(`fits a ${name}'s screen`, async () => {
      const page = await browser.page("?seed=42", viewport);
      const layout = await page.evaluate(() => ({
        field: document.getElementById("field").getBoundingClientRect().width,
        scrollWidth: document.documentElement.scrollWidth,
        graph: document.getElementById("graph").getBoundingClientRect().width,
      }));
      assert.ok(layout.scrollWidth <= viewport.width, `${layout.scrollWidth} wide`);
      assert.ok(layout.field <= viewport.width && layout.field >= viewport.width * 0.4,
                `field ${layout.field}`);
      assert.ok(layout.graph > 0);
      await page.locator("#simulation").scrollIntoViewIfNeeded();
      assert.ok(await page.locator("#simulation").isVisible());
      await page.screenshot({path: join(OUT_DIR, `kelvane-page-${name}.png`), fullPage: true});
      await page.close();
    });
  }
});

describe("the server", () => {
  it("answers with validators, and 304 for a copy that is current", async () => {
    const server = await servePage(PAGE_DIR);
    const url = `http://127.0.0.1:${server.address().port}/style.css`;
    try {
      const first = await fetch(url);
      const tag = first.headers.get("etag");
      const modified = first.headers.get("last-modified");
      assert.ok(tag && modified, "ETag and Last-Modified");
      // [request headers, status]
      const cases = [[{"If-None-Match": tag}, 304], [{"If-None-Match": `W/${tag}, "x"`}, 304],
                     [{"If-None-Match": '"other"'}, 200], [{"If-Modified-Since": modified}, 304],
                     [{"If-None-Match": '"other"', "If-Modified-Since": modified}, 200],
                     [{"If-Modified-Since": "not a date"}, 200]];
      for (const [headers, status] of cases) {
        assert.equal((await fetch(url, {headers})).status, status, JSON.stringify(headers));
      }
    } finally {
      server.close();
    }
  });

  it("the page asks for nothing that is not there (no favicon.ico)", async () => {
    const page = await browser.context.newPage();
    const missing = [];
    page.on("response", (response) => {
      if (response.status() >= 400) {
        missing.push(response.url());
      }
    });
    await page.goto(`${browser.base}?seed=42`);
    await page.waitForFunction(() => document.getElementById("chronon").textContent !== "");
    await page.waitForTimeout(300);
    assert.deepEqual(missing, []);
    await page.close();
  });
});

const AXE = join(dirname(fileURLToPath(import.meta.url)), "node_modules/axe-core/axe.min.js");

// axe-core's findings on the page as it stands: [{id, impact, nodes}].
async function accessibilityFindings(page) {
  await page.addScriptTag({path: AXE});
  return page.evaluate(async () => (await window.axe.run(document, {resultTypes: ["violations"]}))
      .violations.map(({id, impact, nodes}) => ({id, impact, nodes: nodes.length})));
}

describe("keyboard and assistive technology", () => {
  it("axe-core finds nothing serious on the page and the course page", async () => {
    const all = {};
    for (const [name, query] of [["page", "?seed=42"], ["embed", "?seed=42&embed=1"]]) {
      const page = await browser.page(query);
      all[name] = await accessibilityFindings(page);
      await page.close();
    }
    writeFileSync(join(OUT_DIR, "axe-findings.json"), JSON.stringify(all, null, 2));
    for (const [name, findings] of Object.entries(all)) {
      assert.deepEqual(findings.filter(({impact}) => impact === "serious" || impact === "critical"),
                       [], name);
    }
  });

  it("names the counts and tells them at a calm pace", async () => {
    const page = await browser.page("?seed=42&no-stop=1");
    for (const [id, name] of [["chronon", "Chronons"], ["fish", "Fish"], ["sharks", "Sharks"]]) {
      const output = page.locator(`#${id}`);
      assert.equal(await output.getAttribute("aria-live"), "off", `${id} is not read every frame`);
      assert.equal(await page.locator(`#${await output.getAttribute("aria-labelledby")}`).textContent(), name);
    }
    // During three seconds of a run the counts are told at most once.
    await page.evaluate(() => {
      window.told = [];
      new MutationObserver(() => window.told.push(document.getElementById("announcement").textContent))
          .observe(document.getElementById("announcement"), {childList: true, characterData: true, subtree: true});
    });
    await page.keyboard.press("F2");
    await page.waitForTimeout(3000);
    await page.keyboard.press("Escape");
    assert.ok((await page.evaluate(() => window.told.length)) <= 1,
              JSON.stringify(await page.evaluate(() => window.told)));
    // Stopped, the counts on the screen are told.
    const {chronon, fish, sharks} = await counts(page);
    await page.waitForFunction((text) => document.getElementById("announcement").textContent === text,
                               `Chronon ${chronon}: ${fish} fish, ${sharks} sharks.`);
    await page.close();
  });

  it("offers targets of 44 pixels on a touch screen", async () => {
    const page = await browser.screen("?seed=42", {viewport: {width: 390, height: 844},
                                                   deviceScaleFactor: 3, hasTouch: true, isMobile: true});
    const small = await page.evaluate(() => {
      const found = [];
      for (const target of document.querySelectorAll("button, select, input:not([type]), .switches label")) {
        const {width, height} = target.getBoundingClientRect();
        if (width > 0 && (height < 44 || (target.tagName !== "LABEL" && width < 44))) {
          found.push(`${target.id || target.textContent.trim()}: ${width} × ${height}`);
        }
      }
      return found;
    });
    assert.deepEqual(small, []);
    await page.context().close();
  });

  it("marks the sharks with black centres when asked", async () => {
    const page = await browser.page("?seed=42");
    await page.bringToFront();
    await page.locator("#shark-marks").check();
    const {width, tally} = await fieldColours(page);
    const {fish, sharks} = await counts(page);
    const fill = (width - 1) / 72 - 1;
    const mark = Math.round(fill / 3);
    assert.equal(tally["0,0,0"], sharks * mark * mark, "black: the sharks' centres");
    assert.equal(tally["208,0,0"], sharks * (fill * fill - mark * mark));
    assert.equal(tally["64,64,255"], fish * fill * fill, "the fish as they were");
    await page.close();
  });
});

// Columns and rows of the screen that are guide line from end to end of the field,
// counted in a screenshot in device pixels.
async function gridLines(page) {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const png = (await page.screenshot()).toString("base64");
  return page.evaluate(async (base64) => {
    const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
    const context = new OffscreenCanvas(image.width, image.height).getContext("2d");
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, image.width, image.height).data;
    // The field's length in the canvas, which may have a few white pixels more.
    const size = 72 * Math.floor((document.getElementById("field").width - 1) / 72) + 1;
    const columns = new Uint32Array(image.width);
    const rows = new Uint32Array(image.height);
    for (let y = 0; y < image.height; ++y) {
      for (let x = 0; x < image.width; ++x) {
        const i = (y * image.width + x) * 4;
        if (data[i] === 128 && data[i + 1] === 128 && data[i + 2] === 128) {
          ++columns[x];
          ++rows[y];
        }
      }
    }
    const lines = (counts) => counts.filter((n) => n >= size).length;
    return {columns: lines(columns), rows: lines(rows)};
  }, png);
}

describe("the picture at any scale of the screen", () => {
  // [device pixels per CSS pixel, viewport]: a desktop, a laptop at 125 %, a high-density
  // screen, and a phone at 3×.
  for (const [scale, viewport] of [[1, {width: 1100, height: 800}], [1.25, {width: 1024, height: 640}],
                                   [2, {width: 900, height: 700}], [3, {width: 390, height: 844}]]) {
    it(`shows all 73 lines each way at ${scale}×`, async () => {
      const page = await browser.screen("?seed=42", {viewport, deviceScaleFactor: scale});
      assert.deepEqual(await gridLines(page), {columns: 73, rows: 73});
      await page.context().close();
    });
  }
});

// The graph's values under the pointer, and the field and the graph as PNG files named by
// the run (`run`).
async function offersWorksheets(page, run) {
  const box = await page.locator("#graph").boundingBox();
  await page.mouse.move(box.x + 40, box.y + box.height / 2);
  assert.match(await page.locator("#graph-value").textContent(), /^chronon [0-9]+(–[0-9]+)?: fish [0-9]/);
  for (const [id, kind] of [["#field-png", "field"], ["#graph-png", "graph"]]) {
    const [download] = await Promise.all([page.waitForEvent("download"), page.locator(id).click()]);
    assert.equal(download.suggestedFilename(), `kelvane_${run}_${kind}.png`);
    const bytes = readFileSync(await download.path());
    assert.deepEqual([...bytes.subarray(1, 4)], [80, 78, 71], "a PNG");
  }
}

describe("the page in a classroom", () => {
  // [name, viewport]: field, counts, graph and Start/Stop on one screen of a projector.
  for (const [name, viewport] of [["projector-1366", {width: 1366, height: 768}],
                                  ["projector-1280", {width: 1280, height: 720}],
                                  ["frame-800", {width: 800, height: 600}]]) {
    it(`shows field, counts, graph and Start/Stop on one ${viewport.width} × ${viewport.height} screen`,
       async () => {
      const page = await browser.page("?seed=42&fish-breed=3&shark-breed=10", viewport);
      await runUntil(page, 400);
      const outside = await page.evaluate(() => ["#field", ".counts", "#graph", "#simulation"].filter((selector) => {
        const box = document.querySelector(selector).getBoundingClientRect();
        return box.height === 0 || box.bottom > innerHeight || box.right > innerWidth || box.top < 0;
      }));
      assert.deepEqual(outside, []);
      await page.screenshot({path: join(OUT_DIR, `kelvane-page-${name}.png`)});
      if (viewport.width === 1366) {
        await offersWorksheets(page, "seed-42_fish-breed-3_shark-breed-10");
      }
      await page.close();
    });
  }

  it("offers a course page of field, graph and start in an 800 × 600 frame", async () => {
    const page = await browser.page("?seed=42&embed=1", {width: 800, height: 600});
    await runUntil(page, 300);
    const seen = await page.evaluate(() => Object.fromEntries(
        ["#field", "#graph", "#simulation", "#fish-percent", "#initial-situation", "#run-link"].map((selector) => {
          const box = document.querySelector(selector).getBoundingClientRect();
          return [selector, box.height > 0 && box.bottom <= innerHeight && box.right <= innerWidth];
        })));
    assert.deepEqual(seen, {"#field": true, "#graph": true, "#simulation": true,
                            "#fish-percent": false, "#initial-situation": false, "#run-link": false});
    assert.match(page.url(), /&embed=1$/, "the link keeps the course page's form");
    await page.screenshot({path: join(OUT_DIR, "kelvane-page-embed.png")});
    await page.close();
  });

  it("places each scenario from its seed and says what to watch", async () => {
    const page = await browser.page("?seed=1&fish-percent=20", {width: 1366, height: 768});
    const scenarios = await page.evaluate(() => [...document.querySelectorAll("#scenario option")]
        .map((option) => option.value).filter((value) => value !== ""));
    assert.deepEqual(scenarios, ["steady-cycles", "fish-die-out", "sharks-starve", "variant-2"]);
    for (const name of scenarios) {
      await page.locator("#scenario").selectOption(name);
      const query = new URL(page.url()).search.slice(1);
      const [first] = batchRows(query, 1);
      const shown = await counts(page);
      assert.deepEqual([shown.chronon, shown.fish, shown.sharks], first, name);
      assert.ok((await page.locator("#scenario-note").textContent()).length > 20, name);
    }
    assert.equal(new URL(page.url()).search, "?seed=5&variant2=1");
    await page.locator("#scenario").selectOption("steady-cycles");
    assert.equal(new URL(page.url()).search, "?seed=42&fish-breed=3&shark-breed=10");
    await runUntil(page, 600);
    await page.screenshot({path: join(OUT_DIR, "kelvane-page-scenario.png")});
    await page.close();
  });
});

describe("the model's two builds", () => {
  it("runs the SIMD build here, and the plain one where SIMD is missing, alike", async () => {
    const query = "seed=77&fish-breed=4&variant2=1";
    const simd = await browser.page(`?${query}`);
    assert.equal(await simd.evaluate(() => document.body.dataset.simd), "true");
    await simd.close();
    const page = await browser.context.newPage();
    await page.addInitScript(() => { WebAssembly.validate = () => false; });
    await page.goto(`${browser.base}?${query}`);
    await page.waitForFunction(() => document.body.dataset.simd !== undefined);
    assert.equal(await page.evaluate(() => document.body.dataset.simd), "false");
    await runUntil(page, 300);
    const rows = await pageRows(page);
    assert.deepEqual(rows, batchRows(query, rows.length));
    await page.close();
  });
});

describe("offline and from a folder", () => {
  it("says what to do when opened from a folder, and the single file runs there", async () => {
    const page = await browser.context.newPage();
    await page.goto(`file://${PAGE_DIR}/index.html?seed=42`);
    const message = page.locator(".from-folder");
    assert.match(await message.textContent(), /opened from a folder.*kelvane\.html/s);
    assert.equal(await page.locator("#simulation").isDisabled(), true);
    await page.goto(`file://${PAGE_DIR}/kelvane.html?seed=42`);
    await page.waitForFunction(() => document.getElementById("chronon").textContent !== "");
    assert.equal(await message.count(), 0);
    assert.equal(await page.locator("#run-link").getAttribute("href"),
                 `file://${PAGE_DIR}/kelvane.html?seed=42`, "a link that opens the file again");
    await runUntil(page, 200);
    const rows = await pageRows(page);
    assert.deepEqual(rows, batchRows("seed=42", rows.length));
    await page.close();
  });

  it("keeps working offline once loaded", async () => {
    // A server of its own, ended once the page is loaded.
    const server = await servePage(PAGE_DIR);
    const base = `http://127.0.0.1:${server.address().port}/index.html`;
    const page = await browser.context.newPage();
    await page.goto(`${base}?seed=42`);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
    await page.reload();
    await page.waitForFunction(() => document.getElementById("chronon").textContent !== "");
    const [first] = batchRows("seed=42", 1);
    const shown = await counts(page);
    assert.deepEqual([shown.chronon, shown.fish, shown.sharks], first);
    await page.close();
  });
});

// Processor seconds of this browser's renderers (user and system, from /proc): the
// processes below the one started with this test's profile, whoever else runs chromium.
function rendererSeconds(profile) {
  const ticks = Number(execFileSync("getconf", ["CLK_TCK"], {encoding: "utf8"}));
  const processes = new Map();  // pid: {parent, command, ticks}
  for (const pid of readdirSync("/proc").filter((name) => /^[0-9]+$/.test(name))) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
      const command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
      processes.set(pid, {parent: fields[1], command, ticks: Number(fields[11]) + Number(fields[12])});
    } catch {
      // A process that ended meanwhile.
    }
  }
  const ours = (pid) => {
    for (let p = processes.get(pid); p; p = processes.get(p.parent)) {
      if (p.command.includes(profile)) {
        return true;
      }
    }
    return false;
  };
  let total = 0;
  for (const [pid, {command, ticks: used}] of processes) {
    if (command.includes("--type=renderer") && ours(pid)) {
      total += used;
    }
  }
  return total / ticks;
}

describe("the chronon rate (printed, not judged)", () => {
  it("runs the page and the batch runner side by side", async () => {
    const page = await browser.page("?seed=42&no-stop=1");
    const cpuBefore = rendererSeconds(browser.profile);
    const start = performance.now();
    await page.keyboard.press("F2");
    await page.waitForTimeout(4000);
    await page.keyboard.press("Escape");
    const seconds = (performance.now() - start) / 1000;
    const cpu = rendererSeconds(browser.profile) - cpuBefore;
    const {chronon} = await counts(page);
    await page.close();

    const timed = spawnSync("bash", ["-c", 'TIMEFORMAT="%R %U %S"; time "$0" --seed 42 --no-stop --chronons "$1" > /dev/null',
                                     BATCH, String(chronon)], {encoding: "utf8"});
    const [wall, user, system] = timed.stderr.trim().split(/\s+/).map(Number);
    const rate = (n, s) => Math.round(n / s);
    console.log(`chronon rate, ${chronon} chronons: browser ${rate(chronon, seconds)}/s wall, ` +
                `${rate(chronon, cpu)}/s of renderer processor time; kelvane-batch ` +
                `${rate(chronon, wall)}/s wall, ${rate(chronon, user + system)}/s of processor time`);
  });
});

after(() => assert.deepEqual(browser.errors, [], "errors on the page"));
