// What the page's tests share: the page served on loopback, Debian's chromium driven by
// playwright-core, and the batch runner's rows to compare with.
import {execFileSync} from "node:child_process";
import {mkdtempSync, readFileSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";

import {chromium} from "playwright-core";

import {servePage} from "../../web/serve.mjs";

export const PAGE_DIR = process.env.KELVANE_PAGE;
export const BATCH = process.env.KELVANE_BATCH;
export const OUT_DIR = process.env.KELVANE_WEB_OUT;

// Chromium as the machine allows it: as root without its sandbox, no network of its own
// (this machine refuses it), a fresh profile every time.
const CHROMIUM_ARGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                       "--disable-background-networking", "--disable-component-update",
                       "--disable-sync"];

export class Browser {
  async open() {
    this.server = await servePage(PAGE_DIR);
    this.base = `http://127.0.0.1:${this.server.address().port}/index.html`;
    this.profile = mkdtempSync(join(tmpdir(), "kelvane-chromium-"));
    this.context = await chromium.launchPersistentContext(this.profile, {
      executablePath: "/usr/bin/chromium",
      headless: true,
      args: CHROMIUM_ARGS,
      viewport: {width: 1100, height: 800},
      deviceScaleFactor: 1,
      acceptDownloads: true,
    });
    // A waiting limit for a machine shared with others, not a timing of the page.
    this.context.setDefaultTimeout(120_000);
    this.errors = [];
  }

  // A new tab in a browser of its own with these screen properties (device scale, touch),
  // which a tab of the persistent profile cannot take; resolves once chronon 1 is shown.
  // options: playwright's context options (viewport, deviceScaleFactor, hasTouch, isMobile).
  async screen(query, options) {
    this.other ??= await chromium.launch({executablePath: "/usr/bin/chromium", headless: true,
                                          args: CHROMIUM_ARGS});
    const context = await this.other.newContext(options);
    context.setDefaultTimeout(120_000);
    const page = await context.newPage();
    page.on("pageerror", (error) => this.errors.push(error.message));
    await page.goto(this.base + query);
    await page.waitForFunction(() => document.getElementById("chronon").textContent !== "");
    return page;
  }

  async close() {
    await this.other?.close();
    await this.context?.close();
    this.server?.close();
    if (this.profile) {
      rmSync(this.profile, {recursive: true, force: true});
    }
  }

  // A new tab on the page with this query; resolves once chronon 1 is shown.
  async page(query = "", viewport = undefined) {
    const page = await this.context.newPage();
    if (viewport) {
      await page.setViewportSize(viewport);
    }
    page.on("pageerror", (error) => this.errors.push(error.message));
    await page.goto(this.base + query);
    await page.waitForFunction(() => document.getElementById("chronon").textContent !== "");
    return page;
  }
}

export async function counts(page) {
  return page.evaluate(() => Object.fromEntries(
      ["chronon", "fish", "sharks", "seed"].map(
          (id) => [id, Number(document.getElementById(id).textContent)])));
}

export async function running(page) {
  return page.evaluate(() => document.body.dataset.running === "true");
}

export async function caption(page) {
  return page.locator("#simulation").textContent();
}

// The settings in force, as the page's link to this run gives them (defaults left out):
// an edit changed since the placement (edited-NAME) in place of the value placed.
export async function linkSettings(page) {
  const href = await page.locator("#run-link").getAttribute("href");
  const settings = {};
  for (const [name, value] of new URL(href).searchParams) {
    if (name.startsWith("edited-")) {
      settings[name.slice("edited-".length)] = value;
    } else if (!(name in settings)) {
      settings[name] = value;
    }
  }
  return settings;
}

// The rows of the current run, from the page's CSV download; `named`: its file name.
export async function pageRows(page, named = {}) {
  const [download] = await Promise.all([page.waitForEvent("download"),
                                        page.locator("#counts-csv").click()]);
  named.name = download.suggestedFilename();
  return parseRows(readFileSync(await download.path(), "utf8"));
}

function parseRows(csv) {
  const lines = csv.trim().split("\n");
  if (lines[0] !== "chronon,fish,sharks") {
    throw new Error(`not a table of counts: ${lines[0]}`);
  }
  return lines.slice(1).map((line) => line.split(",").map(Number));
}

// Settings of the page that do not change the counts and that the batch runner lacks.
const PAGE_ONLY = ["step-width", "delay"];

// kelvane-batch's rows for the settings of an address query: the same names as flags.
export function batchRows(query, chronons) {
  const args = ["--chronons", String(chronons)];
  for (const [name, value] of new URLSearchParams(query)) {
    if (PAGE_ONLY.includes(name)) {
      continue;
    }
    args.push(`--${name}`);
    if (value !== "" && name !== "variant2" && name !== "no-stop") {
      args.push(value);
    }
  }
  return parseRows(execFileSync(BATCH, args, {encoding: "utf8", stdio: ["ignore", "pipe", "ignore"]}));
}
