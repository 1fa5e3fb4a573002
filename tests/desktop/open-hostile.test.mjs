// A decompression bomb in the real desktop program under Xvfb: page 2
// inflates without bound; the program shows the three pages with page 2 in
// the "error" state in time, the web process stays within a memory bound,
// the window keeps answering, and the next document opens.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { decompressionBomb } from "../fixtures/hostile/hostile-documents.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const fixtures = join(root, "tests/fixtures/documents");
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
// The watchdogs are shortened through the test object (15 s and 5 s in
// use): a page's work is given up on after 2 s, a worker silent for 2 s is
// ended. The page limit in use (15 s) still bounds the wait.
const WATCHDOGS = { pageWorkMs: scaled(2000), workerStallMs: scaled(2000) };
const BOMB_SETTLED_MS = 15000;
// The web process (page and rendering worker) must stay below this; the
// bomb inflates to 4 GiB. The stalled worker inflates until it is ended, so
// the peak grows with the machine's speed and the stall limit: 0.8 to 2.0
// GiB were measured on one machine under different loads with a 5 s limit.
const WEB_PROCESS_MEMORY_LIMIT = 3 * 1024 ** 3;
const WEB_PROCESS_NAME = "WebKitWebProces"; // /proc's comm keeps 15 characters

async function chooseFile(session, path) {
  const element = await session.command("POST", "/element", { using: "css selector", value: "#file-input" });
  await session.command("POST", `/element/${element[ELEMENT_KEY]}/value`, { text: path });
}

// Resident sizes, in bytes, of the web processes in process group `group`.
function webProcessMemory(group) {
  const sizes = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "latin1");
      const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const pgrp = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[2]);
      if (pgrp !== group || comm !== WEB_PROCESS_NAME) continue;
      const status = readFileSync(`/proc/${entry}/status`, "utf8");
      sizes.push(Number(/VmRSS:\s+(\d+)/.exec(status)[1]) * 1024);
    } catch {
      // ended while we looked
    }
  }
  return sizes;
}

const boxStates = (session) =>
  session.execute(`
  return [...document.querySelectorAll("#pdf-container .page")].map((box) =>
    [box.dataset.canvasRenderState, box.querySelector(".textLayer")?.dataset.ready ?? null]);`);

describe("a decompression bomb in the desktop program", { timeout: scaled(240000) }, () => {
  let driver;
  let session;
  let scratch;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), "quillspan-hostile-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.__QUILLSPAN_TEST__?.loadPdf === 'function'" }));
  });

  after(async () => {
    await driver?.stop();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  test("page 2 fails alone, in time and memory, and the next document opens", async () => {
    const path = join(scratch, "bomb.pdf");
    writeFileSync(path, decompressionBomb());
    await session.execute("window.__alerts = []; window.alert = (message) => window.__alerts.push(String(message));");
    await session.execute(`window.__QUILLSPAN_TEST__.setWatchdogs(${JSON.stringify(WATCHDOGS)})`);
    const group = driver.process.pid;
    assert.ok(webProcessMemory(group).length > 0, "the web process is found");
    let peak = 0;
    const sample = setInterval(() => {
      peak = Math.max(peak, ...webProcessMemory(group));
    }, 200);
    const started = Date.now();
    try {
      await chooseFile(session, path);
      // The window keeps answering while the worker is stuck (before the stall limit ends it).
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const answered = Date.now();
      assert.equal(await session.execute("return 1 + 1"), 2);
      assert.ok(Date.now() - answered < scaled(2000), "the page answers while the bomb inflates");
      await session.waitFor(
        `return window.__marramPagesLoading === false &&
        document.querySelectorAll("#pdf-container .page").length === 3`,
        { timeoutMs: scaled(BOMB_SETTLED_MS) },
      );
    } finally {
      clearInterval(sample);
    }
    const elapsed = Date.now() - started;
    console.log(
      `bomb in the desktop program: settled in ${elapsed} ms, web process peak ${(peak / 2 ** 20).toFixed(0)} MiB`,
    );
    assert.deepEqual(await boxStates(session), [
      ["rendered", "true"],
      ["error", null],
      ["rendered", "true"],
    ]);
    assert.match(
      await session.execute('return document.getElementById("toast-container")?.textContent ?? ""'),
      /Page 2 could not be read/,
    );
    assert.deepEqual(await session.execute("return window.__alerts"), []);
    assert.ok(peak > 0 && peak < WEB_PROCESS_MEMORY_LIMIT, `web process peak ${peak} bytes`);

    await session.execute('document.getElementById("new-file-btn").click()');
    await session.waitFor('return getComputedStyle(document.getElementById("dropzone")).display === "flex"');
    await chooseFile(session, join(fixtures, "text-2-pages.pdf"));
    await session.waitFor(
      `return window.__marramPagesLoading === false &&
      document.querySelectorAll("#pdf-container .page").length === 2 &&
      getComputedStyle(document.getElementById("loading-overlay")).display === "none"`,
      { timeoutMs: scaled(60000) },
    );
    assert.deepEqual(await boxStates(session), [
      ["rendered", "true"],
      ["rendered", "true"],
    ]);
  });
});
