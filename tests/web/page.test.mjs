// The page in Debian's chromium: its first picture and its runs against the batch runner's
// rows, its commands and keys, its reading of the edits and of the address, the colours
// of its picture, its layout on a phone and a projector, and its chronon rate.
import assert from "node:assert/strict";
import {execFileSync, spawnSync} from "node:child_process";
import {readdirSync, readFileSync} from "node:fs";
import {join} from "node:path";
import {after, before, describe, it} from "node:test";

import {BATCH, Browser, batchRows, caption, counts, linkSettings, OUT_DIR, pageRows, running}
    from "./browser.mjs";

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
        // Space from an edit, the button, and Space with the focus on a button.
        if (step === 1) {
          await page.locator("#fish-percent").focus();
          await page.keyboard.press("Space");
        } else if (step === 2) {
          await page.locator("#single-step").click();
        } else {
          await page.locator("#initial-situation").focus();
          await page.keyboard.press("Space");
        }
      }
      const [chronon, fish, sharks] = expected[shownAfter[step] - 1];
      assert.deepEqual(await counts(page), {chronon, fish, sharks, seed: 42}, `step ${step}`);
    }
    // Space stepped; it neither typed into the edit nor pressed the focused button.
    assert.equal(await page.locator("#fish-percent").inputValue(), "50");
    await page.close();
  });

  it("a link to this run opens the same run", async () => {
    const page = await browser.page("");
    const drawn = await counts(page);
    await page.locator("#fish-breed").fill("4");
    await page.locator("#variant2").check();
    const link = await page.locator("#run-link").getAttribute("href");
    assert.match(link, new RegExp(`seed=${drawn.seed}&fish-breed=4&variant2=1$`));
    const again = await browser.page(link.slice(link.indexOf("?")));
    assert.deepEqual(await counts(again), drawn);
    const query = new URL(link).search.slice(1);
    await runUntil(again, 200);
    const rows = await pageRows(again);
    assert.deepEqual(rows, batchRows(query, rows.length));
    await page.close();
    await again.close();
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
    // new seed, and the field is cleared.
    const before = await counts(page);
    await page.keyboard.press("Space");
    assert.equal((await counts(page)).chronon, before.chronon + 1);
    await page.locator("#initial-situation").click();
    const fresh = await counts(page);
    assert.equal(fresh.chronon, 1);
    assert.notEqual(fresh.seed, 42);
    assert.deepEqual(await linkSettings(page), {seed: String(fresh.seed), "no-stop": "1"});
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
    await page.keyboard.press("Space");
    assert.equal((await counts(page)).chronon, 2);
    await page.locator("#stop-at-extinction").uncheck();
    await page.keyboard.press("F2");
    await page.waitForFunction(() => Number(document.getElementById("chronon").textContent) > 50);
    assert.equal(await running(page), true);
    await page.keyboard.press("Escape");
    await page.close();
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
    ["?seed=-1", "seed in the address: -1 is not in 0..4294967295", {}],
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
  const png = await page.locator("#field").screenshot();
  const pixels = await page.evaluate(async (bytes) => {
    const image = await createImageBitmap(new Blob([new Uint8Array(bytes)], {type: "image/png"}));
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
  }, [...png]);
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
