// Hostile protected files added with Add Pages to a document with unsaved
// work, in the real desktop program under Xvfb: the decryption worker
// refuses each with its sentence in a time judged against adding a
// well-formed protected file in the same run, the page keeps answering
// meanwhile, the web process (page and workers) stays within a memory
// bound, and the document and its unsaved state stay as they were.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";
import {
  hugeObjectCount,
  ordinaryProtectedFile,
  sharedUnterminatedString,
  streamsWithoutEnd,
} from "../fixtures/hostile/encrypted-hostile.mjs";

const MEBIBYTE = 1024 * 1024;
const WEB_PROCESS_NAME = "WebKitWebProces"; // /proc's comm keeps 15 characters
// The engine's own budget is four times the file and 64 MiB; the rest is
// the web process's own allocations while a worker starts and ends.
const WEB_PROCESS_GROWTH_LIMIT = 512 * MEBIBYTE;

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
      sizes.push(Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${entry}/status`, "utf8"))[1]) * 1024);
    } catch {
      // ended while we looked
    }
  }
  return sizes;
}

// Adds the file (base64) as Add Pages does while the page times its own
// timer ticks: {ms, longestGapMs, alerts}.
const APPEND = `
  const [name, data] = args;
  const bytes = Uint8Array.from(atob(data), (char) => char.charCodeAt(0));
  const file = new File([bytes], name, { type: "application/pdf" });
  window.__alerts = [];
  let last = performance.now();
  let longestGapMs = 0;
  const ticker = setInterval(() => {
    const now = performance.now();
    longestGapMs = Math.max(longestGapMs, now - last);
    last = now;
  }, 10);
  const started = performance.now();
  await window.__QUILLSPAN_TEST__.appendMultiplePdfs([file]);
  clearInterval(ticker);
  return { ms: performance.now() - started, longestGapMs, alerts: window.__alerts };`;

const documentState = (session) =>
  session.execute(`return { pages: document.querySelectorAll("#pdf-container .page").length,
    unsaved: window.hasUnsavedChanges }`);

describe("hostile protected files added in the desktop program", { timeout: scaled(300000) }, () => {
  let driver;
  let session;

  before(async () => {
    ({ driver, session } = await startProgram({
      ready: "typeof window.__QUILLSPAN_TEST__?.appendMultiplePdfs === 'function'",
    }));
    await session.execute("window.alert = (message) => window.__alerts.push(String(message));");
    await session.executeAsync(`
      const doc = await window.PDFLib.PDFDocument.create();
      doc.addPage([612, 792]);
      doc.addPage([612, 792]);
      const file = new File([await doc.save()], "two.pdf", { type: "application/pdf" });
      await window.__QUILLSPAN_TEST__.processSelectedFiles([file]);`);
    await session.waitFor(`return window.__marramPagesLoading === false &&
      document.querySelectorAll("#pdf-container .page").length === 2`);
    await session.execute("window.hasUnsavedChanges = true;");
  });

  after(async () => {
    await driver?.stop();
  });

  test("each ends with its sentence while the page answers; the document stays", async () => {
    const group = driver.process.pid;
    assert.ok(webProcessMemory(group).length > 0, "the web process is found");
    const baseline = await session.executeAsync(APPEND, [
      "ordinary.pdf",
      Buffer.from(ordinaryProtectedFile(MEBIBYTE)).toString("base64"),
    ]);
    assert.deepEqual(baseline.alerts, []);
    await session.waitFor(`return window.__marramPagesLoading === false`);
    const kept = await documentState(session);
    assert.deepEqual(kept, { pages: 3, unsaved: true });
    const cases = [
      { name: "count.pdf", bytes: hugeObjectCount(1_000_000_000), sentence: /claims 1000000000 objects/ },
      { name: "streams.pdf", bytes: streamsWithoutEnd(60_000), sentence: /^Error adding PDFs: / },
      {
        name: "string.pdf",
        bytes: sharedUnterminatedString({ entries: 2000, stringBytes: 4 * MEBIBYTE }),
        sentence: /lists two objects at the same place/,
      },
    ];
    for (const { name, bytes, sentence } of cases) {
      const before = Math.max(...webProcessMemory(group));
      let peak = before;
      const sample = setInterval(() => {
        peak = Math.max(peak, ...webProcessMemory(group));
      }, 100);
      let result;
      try {
        result = await session.executeAsync(APPEND, [name, Buffer.from(bytes).toString("base64")]);
      } finally {
        clearInterval(sample);
      }
      console.log(
        `${name} (${bytes.length} bytes) in the desktop program: ${Math.round(result.ms)} ms ` +
          `(baseline ${Math.round(baseline.ms)} ms), longest page stall ${Math.round(result.longestGapMs)} ms, ` +
          `web process growth ${Math.round((peak - before) / MEBIBYTE)} MiB`,
      );
      assert.equal(result.alerts.length, 1, `${name}: ${JSON.stringify(result.alerts)}`);
      assert.match(result.alerts[0], /^Error adding PDFs: /, name);
      assert.match(result.alerts[0], sentence, name);
      assert.ok(result.ms < 5 * baseline.ms + 500, `${name}: ${result.ms} ms against ${baseline.ms} ms`);
      assert.ok(
        result.longestGapMs < Math.max(baseline.longestGapMs, baseline.ms / 4) + 250,
        `${name}: the page stalled for ${result.longestGapMs} ms`,
      );
      assert.ok(peak - before < 4 * bytes.length + WEB_PROCESS_GROWTH_LIMIT, `${name}: grew ${peak - before} bytes`);
      assert.deepEqual(await documentState(session), kept, name);
    }
  });
});
