#!/usr/bin/env node
// The Download button in the real desktop program (WebKitGTK), from the
// press to the GTK save panel, on a 14-page paper (paper.mjs: embedded face, a JPEG figure a page, object streams) untouched and with one
// QR code added (the Inspect & Codes dialog's image: 512 px, inserted on
// page 1). Each press is split into its phases: the export (`generatePDF`,
// from "Generating PDF..." on the button to "Downloading...", whose mark
// also takes in the base64 text when that does not wait), the base64 text
// up to the native save call, and the bridge up to the panel's window
// (seen with xdotool); the base64 text of the output is also timed alone. The panel is
// then cancelled, so no file is written. Prints the medians beside
// `qpdf in out` of the same file, the QR press over the untouched one, and
// the load average. Run under a display, e.g.
// `xvfb-run -a node bench/export/desktop-press.mjs`.
// With QUILLSPAN_BENCH_SMALL=1: one press of each.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { paperDocument } from "./paper.mjs";
import { openFile } from "../../tests/desktop/support/open-file.mjs";
import { startProgram } from "../../tests/desktop/support/program.mjs";
import { pressKeys, programWindows, waitForNewWindow } from "../../tests/desktop/bridge-x11.mjs";
import { element } from "../../tests/desktop/thumbnail-pane.mjs";
import { SMALL, median } from "../support.mjs";

const PAGES = 14;
const RUNS = SMALL ? 1 : 5;
const OPEN_TIMEOUT_MS = 60000;
const PANEL_TIMEOUT_MS = 120000;

const binary = process.env.QUILLSPAN_BINARY ?? new URL("../../build/cmake/bin/quillspan", import.meta.url).pathname;
if (!existsSync(binary)) {
  console.error(`export desktop-press: ${binary} is missing; build it (cmake --build build/cmake)`);
  process.exit(1);
}
process.env.QUILLSPAN_BINARY = binary;

function qpdfMs(input, output) {
  const start = process.hrtime.bigint();
  const result = spawnSync("qpdf", [input, output]);
  if (result.status !== 0) throw new Error(`qpdf failed: ${result.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// In the page: marks (epoch ms) of the button's labels and of the native
// save call, which the export makes once the base64 text is ready.
const INSTALL_MARKS = `
  const marks = {};
  window.__pressMarks = marks;
  const label = () => document.querySelector("#save-btn .btn-label")?.textContent;
  const observer = new MutationObserver(() => {
    const text = label();
    if (text === "Generating PDF..." && marks.generating === undefined) marks.generating = Date.now();
    if (text === "Downloading..." && marks.downloading === undefined) marks.downloading = Date.now();
  });
  observer.observe(document.getElementById("save-btn"), { childList: true, subtree: true, characterData: true });
  const api = window.DesktopAPI;
  if (!api.__pressOriginal) {
    api.__pressOriginal = api.saveFileDialog;
    api.saveFileDialog = (data, ...rest) => {
      window.__pressMarks.called = Date.now();
      window.__pressMarks.base64Length = data.length;
      return api.__pressOriginal.call(api, data, ...rest);
    };
  }
  window.__pressObserver?.disconnect();
  window.__pressObserver = observer;
  return true;`;

const ADD_QR_CODE = `
  const { generateQrCodeDataUrl } = await import("/js/codes-core.js");
  const url = await generateQrCodeDataUrl("https://example.org/paper", { width: 512, margin: 2, errorCorrectionLevel: "M" });
  const box = document.querySelector('#pdf-container .page[data-page-num="1"]');
  await window.insertImage(url, box, 36, 36);
  const { elementMaps } = await import("/js/elements/element-maps.js");
  return elementMaps.images.get(1)?.length ?? 0;`;

// In the page: the base64 text of this export's output, timed alone.
const BASE64_ALONE = `
  const { bytesToBase64 } = await import("/js/export/native-save.js");
  const { pdfBlob } = await window.generatePDF();
  const start = performance.now();
  const text = await bytesToBase64(pdfBlob);
  return { ms: performance.now() - start, length: text.length };`;

const IDLE_BUTTON =
  'return document.querySelector("#save-btn .btn-label")?.textContent === "Download" && !document.getElementById("save-btn").disabled';

// One press up to the panel's window, which is then cancelled.
async function press(session) {
  await session.execute(INSTALL_MARKS);
  const known = programWindows();
  const clicked = Date.now();
  await session.command("POST", `/element/${await element(session, "#save-btn")}/click`, {});
  const panel = await waitForNewWindow(known, { timeoutMs: PANEL_TIMEOUT_MS });
  const shown = Date.now();
  pressKeys(panel, "Escape");
  await session.waitFor(IDLE_BUTTON, { timeoutMs: PANEL_TIMEOUT_MS });
  const marks = await session.execute("return window.__pressMarks");
  if (!marks.generating || !marks.downloading || !marks.called) throw new Error("a press missed a phase");
  return {
    total: shown - clicked,
    generate: marks.downloading - marks.generating,
    base64: marks.called - marks.downloading,
    panel: shown - marks.called,
    bytes: Math.floor((marks.base64Length * 3) / 4),
  };
}

const row = (name, presses) => {
  const m = (key) => median(presses.map((entry) => entry[key]));
  return `${name.padEnd(22)}${[m("total"), m("generate"), m("base64"), m("panel")].map((v) => v.toFixed(0).padStart(10)).join("")}${(m("bytes") / 1024).toFixed(0).padStart(10)}`;
};

async function main() {
  const scratch = mkdtempSync(join(tmpdir(), "quillspan-bench-export-press-"));
  const { driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" });
  try {
    const input = join(scratch, "paper.pdf");
    const bytes = await paperDocument(PAGES);
    const size = bytes.length;
    writeFileSync(input, bytes);
    await openFile(session, input, {
      pages: PAGES,
      also: `window.__marramPagesLoading === false && window.previewItems?.length === ${PAGES}`,
      timeoutMs: OPEN_TIMEOUT_MS,
    });
    const loadBefore = loadavg()[0];
    const qpdf = median(Array.from({ length: RUNS }, (_, run) => qpdfMs(input, join(scratch, `q${run}.pdf`))));
    const untouched = [];
    for (let run = 0; run < RUNS; run++) untouched.push(await press(session));
    const untouchedBase64 = await session.executeAsync(BASE64_ALONE);
    if ((await session.executeAsync(ADD_QR_CODE)) < 1) throw new Error("the QR code was not added");
    const withCode = [];
    for (let run = 0; run < RUNS; run++) withCode.push(await press(session));
    const codeBase64 = await session.executeAsync(BASE64_ALONE);
    const loadAfter = loadavg()[0];
    console.log(
      `Download in the desktop program, press to save panel, ${PAGES}-page paper (${(size / 1048576).toFixed(1)} MB), median of ${RUNS}`,
    );
    console.log(
      `${"".padEnd(22)}${["press ms", "export", "base64", "panel"].map((v) => v.padStart(10)).join("")}${"out KB".padStart(10)}`,
    );
    console.log(row("untouched", untouched));
    console.log(row("one QR code added", withCode));
    const ratio = median(withCode.map((p) => p.total)) / median(untouched.map((p) => p.total));
    console.log(
      `  base64 alone: untouched ${untouchedBase64.ms.toFixed(0)} ms, with the QR code ${codeBase64.ms.toFixed(0)} ms`,
    );
    console.log(`  qpdf in out ${qpdf.toFixed(0)} ms; QR press / untouched press x${ratio.toFixed(2)}`);
    console.log(
      `  presses: untouched ${untouched.map((p) => p.total).join(", ")} ms; QR ${withCode.map((p) => p.total).join(", ")} ms`,
    );
    console.log(
      `  load average ${loadBefore.toFixed(1)} before, ${loadAfter.toFixed(1)} after (${cpus().length} processors)`,
    );
  } finally {
    await driver.stop();
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
