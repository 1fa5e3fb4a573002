// A font program that inflates to 1 GiB, opened in the real desktop program
// under Xvfb: the open is refused with the sentence naming the bound, the
// start screen stays, and the web process grows no more than the check's
// bound over the growth of opening the same page with an ordinary font in
// the same run; the control then opens.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fontProgramBomb, fontProgramControl } from "../fixtures/hostile/font-program-bomb.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const FONT_BOUND =
  "This PDF could not be opened. A font program in the file inflates to more than 256 MiB; it is not read.";
// The check may hold at most the bound (256 MiB) beyond what an open costs.
const GROWTH_OVER_CONTROL = 256 * 1024 ** 2;
const WEB_PROCESS_NAME = "WebKitWebProces"; // /proc's comm keeps 15 characters

async function chooseFile(session, path) {
  const element = await session.command("POST", "/element", { using: "css selector", value: "#file-input" });
  await session.command("POST", `/element/${element[ELEMENT_KEY]}/value`, { text: path });
}

// The total resident size, in bytes, of the web processes in process group `group`.
function webProcessMemory(group) {
  let total = 0;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "latin1");
      const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const pgrp = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[2]);
      if (pgrp !== group || comm !== WEB_PROCESS_NAME) continue;
      total += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${entry}/status`, "utf8"))[1]) * 1024;
    } catch {
      // ended while we looked
    }
  }
  return total;
}

// Runs `work` while sampling the web process; answers its peak growth over the size before.
async function peakGrowth(group, work) {
  const base = webProcessMemory(group);
  let peak = base;
  const sample = setInterval(() => {
    peak = Math.max(peak, webProcessMemory(group));
  }, 100);
  try {
    await work();
  } finally {
    clearInterval(sample);
  }
  return Math.max(peak, webProcessMemory(group)) - base;
}

describe("a font program bomb in the desktop program", { timeout: scaled(180000) }, () => {
  let driver;
  let session;
  let scratch;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), "quillspan-font-bomb-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.__QUILLSPAN_TEST__?.loadPdf === 'function'" }));
  });

  after(async () => {
    await driver?.stop();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  test("is refused at open with the bound, the start screen stays, and the memory stays near the control's", async () => {
    const bomb = join(scratch, "font-bomb.pdf");
    const control = join(scratch, "font-control.pdf");
    writeFileSync(bomb, fontProgramBomb());
    writeFileSync(control, fontProgramControl());
    await session.execute("window.__alerts = []; window.alert = (message) => window.__alerts.push(String(message));");
    const group = driver.process.pid;
    assert.ok(webProcessMemory(group) > 0, "the web process is found");

    const bombGrowth = await peakGrowth(group, async () => {
      await chooseFile(session, bomb);
      await session.waitFor("return window.__alerts.length > 0", { timeoutMs: scaled(60000) });
    });
    assert.deepEqual(await session.execute("return window.__alerts"), [FONT_BOUND]);
    await session.waitFor('return getComputedStyle(document.getElementById("loading-overlay")).display === "none"');
    assert.equal(await session.execute('return getComputedStyle(document.getElementById("dropzone")).display'), "flex");
    assert.equal(await session.execute('return document.querySelectorAll("#pdf-container .page").length'), 0);

    const controlGrowth = await peakGrowth(group, async () => {
      await chooseFile(session, control);
      await session.waitFor(
        `return window.__marramPagesLoading === false &&
        document.querySelectorAll("#pdf-container .page").length === 1 &&
        getComputedStyle(document.getElementById("loading-overlay")).display === "none"`,
        { timeoutMs: scaled(60000) },
      );
    });
    assert.deepEqual(await session.execute("return window.__alerts"), [FONT_BOUND]);
    console.log(
      `font bomb in the desktop program: web process +${(bombGrowth / 2 ** 20).toFixed(0)} MiB, ` +
        `control +${(controlGrowth / 2 ** 20).toFixed(0)} MiB`,
    );
    assert.ok(bombGrowth < Math.max(controlGrowth, 0) + GROWTH_OVER_CONTROL, `bomb grew ${bombGrowth} bytes`);
  });
});
