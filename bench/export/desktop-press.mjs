#!/usr/bin/env node
// The Download button in the real desktop program (WebKitGTK), from the
// press to the file on disk through the GTK save panel, on a 14-page paper
// (paper.mjs: embedded face, a JPEG figure a page, object streams) and on a
// large scanned document (about 50 MB, made for the run), each untouched
// and with one QR code added (the Inspect & Codes dialog's image: 512 px,
// inserted on page 1). Each press is split into its phases: the export
// (`generatePDF`, from "Generating PDF..." on the button to
// "Downloading..."), the page's work up to the native save call (where the
// bytes were once turned into base64 text), the bridge up to the panel's
// window (seen with xdotool), and the write: from the panel's answer (its
// window gone) to the whole file at its path. In between, the path is
// typed into the panel and confirmed with Return: that time is the panel's,
// not the program's, and is left out of "press to file". The panel's own
// time from Return to its answer ("panel ok") is printed beside that of the
// same GTK panel in a bare program (bench/floor/bare_save_panel.c) driven
// with the same keys. The program's resident memory (the process itself,
// then its web process) is sampled during each save; its growth over the
// level before the press is printed beside the file's size. Prints the
// medians beside `cp` and `qpdf in out` of the written file, and the load
// average. Run under a display, e.g.
// `xvfb-run -a node bench/export/desktop-press.mjs`.
// With QUILLSPAN_BENCH_SMALL=1: one press of each, and a 4 MB scan.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { paperDocument } from "./paper.mjs";
import { largeScanDocument } from "../../tests/fixtures/documents/large-scan.mjs";
import { openFile } from "../../tests/desktop/support/open-file.mjs";
import { startProgram } from "../../tests/desktop/support/program.mjs";
import { memorySampler, programProcess } from "../../tests/desktop/support/program-memory.mjs";
import { pressKeys, programWindows, typeText } from "../../tests/desktop/bridge-x11.mjs";
import { webProcesses } from "../../tests/desktop/support/process-cpu.mjs";
import { element } from "../../tests/desktop/thumbnail-pane.mjs";
import { SMALL, median } from "../support.mjs";

const PAGES = 14;
const RUNS = SMALL ? 1 : 5;
const SCAN_BYTES = (SMALL ? 4 : 50) * 1048576;
const OPEN_TIMEOUT_MS = 120000;
const PANEL_TIMEOUT_MS = 120000;
const POLL_MS = 5;

const built = (name) => new URL(`../../build/cmake/bin/${name}`, import.meta.url).pathname;
const binary = process.env.QUILLSPAN_BINARY ?? built("quillspan");
const barePanel = built("bare_save_panel");
for (const path of [binary, barePanel]) {
  if (!existsSync(path)) {
    console.error(`export desktop-press: ${path} is missing; build it (cmake --build build/cmake)`);
    process.exit(1);
  }
}
process.env.QUILLSPAN_BINARY = binary;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function timedMs(command, args) {
  const start = process.hrtime.bigint();
  const result = spawnSync(command, args);
  if (result.status !== 0) throw new Error(`${command} failed: ${result.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function waitFor(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what} did not happen`);
    await sleep(POLL_MS);
  }
}

// In the page: marks (epoch ms) of the button's labels and of the native
// save call, and the size of what it was handed (bytes, or base64 text).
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
      // The observer's mark comes after the synchronous call: take the label's change here.
      if (window.__pressMarks.downloading === undefined && label() === "Downloading...") window.__pressMarks.downloading = Date.now();
      window.__pressMarks.called = Date.now();
      window.__pressMarks.bytes = typeof data === "string" ? Math.floor((data.length * 3) / 4) - (data.endsWith("==") ? 2 : data.endsWith("=") ? 1 : 0) : (data.size ?? data.byteLength);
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

const IDLE_BUTTON =
  'return document.querySelector("#save-btn .btn-label")?.textContent === "Download" && !document.getElementById("save-btn").disabled';

// One press, the panel answered with `target`, up to the whole file there.
async function press(session, target, pids) {
  rmSync(target, { force: true });
  await session.execute(INSTALL_MARKS);
  const known = programWindows();
  const stopSampling = memorySampler(pids);
  const clicked = Date.now();
  await session.command("POST", `/element/${await element(session, "#save-btn")}/click`, {});
  const panel = await waitFor(
    () => programWindows().find((id) => !known.includes(id)),
    PANEL_TIMEOUT_MS,
    "the save panel",
  );
  const shown = Date.now();
  pressKeys(panel, "ctrl+a");
  typeText(panel, target);
  const confirmed = Date.now();
  pressKeys(panel, "Return");
  await waitFor(() => !programWindows().includes(panel), PANEL_TIMEOUT_MS, "the panel's answer");
  const answered = Date.now();
  const marks = await session.execute("return window.__pressMarks");
  await waitFor(() => existsSync(target) && statSync(target).size === marks.bytes, PANEL_TIMEOUT_MS, "the file");
  const written = Date.now();
  const growth = stopSampling();
  await session.waitFor(IDLE_BUTTON, { timeoutMs: PANEL_TIMEOUT_MS });
  if (!marks.generating || !marks.downloading || !marks.called) throw new Error("a press missed a phase");
  return {
    total: written - clicked - (answered - shown),
    generate: marks.downloading - marks.generating,
    prepare: marks.called - marks.downloading,
    panel: shown - marks.called,
    write: written - answered,
    bridge: shown - marks.called + (written - answered),
    confirm: answered - confirmed,
    bytes: marks.bytes,
    program: growth[0],
    web: growth.slice(1).reduce((a, b) => Math.max(a, b), 0),
  };
}

const COLUMNS = [
  "press ms",
  "export",
  "to call",
  "to panel",
  "write",
  "bridge+w",
  "out MB",
  "RSS +MB",
  "web +MB",
  "panel ok",
];
const row = (name, presses) => {
  const m = (key) => median(presses.map((entry) => entry[key]));
  const mb = (bytes) => (bytes / 1048576).toFixed(1).padStart(10);
  return `${name.padEnd(22)}${[m("total"), m("generate"), m("prepare"), m("panel"), m("write"), m("bridge")].map((v) => v.toFixed(0).padStart(10)).join("")}${mb(m("bytes"))}${mb(m("program"))}${mb(m("web"))}${m("confirm").toFixed(0).padStart(10)}`;
};

// The bare GTK program's panel, driven as the editor's is: milliseconds from
// the confirming Return to its answer.
async function barePanelConfirm(target) {
  const program = spawn(barePanel, [], { stdio: ["ignore", "pipe", "ignore"] });
  let output = "";
  program.stdout.on("data", (chunk) => (output += chunk));
  try {
    const panel = await waitFor(
      () =>
        spawnSync("xdotool", ["search", "--onlyvisible", "--pid", String(program.pid)], { encoding: "utf8" })
          .stdout.split("\n")
          .filter(Boolean)
          .pop(),
      PANEL_TIMEOUT_MS,
      "the bare save panel",
    );
    pressKeys(panel, "ctrl+a");
    typeText(panel, target);
    const confirmed = Date.now();
    pressKeys(panel, "Return");
    const answered = await waitFor(() => /answered ([\d.]+)/.exec(output)?.[1], PANEL_TIMEOUT_MS, "its answer");
    return Number(answered) - confirmed;
  } finally {
    program.kill();
  }
}

// Presses Download `RUNS` times on the open document; the written file is
// then timed with cp and qpdf.
async function measure(session, scratch, name, pids) {
  const target = join(scratch, `${name}-out.pdf`);
  const presses = [];
  for (let run = 0; run < RUNS; run++) presses.push(await press(session, target, pids));
  const cp = median(Array.from({ length: RUNS }, (_, run) => timedMs("cp", [target, join(scratch, `cp${run}.pdf`)])));
  const qpdf = median(
    Array.from({ length: RUNS }, (_, run) => timedMs("qpdf", [target, join(scratch, `q${run}.pdf`)])),
  );
  return { presses, cp, qpdf };
}

function report(name, { presses, cp, qpdf }) {
  console.log(row(name, presses));
  const total = median(presses.map((p) => p.total));
  const bridge = median(presses.map((p) => p.bridge));
  const out = median(presses.map((p) => p.bytes));
  const growth = median(presses.map((p) => p.program));
  console.log(
    `  cp ${cp.toFixed(0)} ms, qpdf in out ${qpdf.toFixed(0)} ms; press to file / qpdf x${(total / qpdf).toFixed(2)}; bridge and write ${bridge.toFixed(0)} ms; program memory growth x${(growth / out).toFixed(2)} the file; presses ${presses.map((p) => p.total).join(", ")} ms`,
  );
}

async function main() {
  const scratch = mkdtempSync(join(tmpdir(), "quillspan-bench-export-press-"));
  const { driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" });
  try {
    const pids = [programProcess(), ...webProcesses()];
    const loadBefore = loadavg()[0];
    const paper = join(scratch, "paper.pdf");
    const paperBytes = await paperDocument(PAGES);
    writeFileSync(paper, paperBytes);
    await openFile(session, paper, {
      pages: PAGES,
      also: `window.__marramPagesLoading === false && window.previewItems?.length === ${PAGES}`,
      timeoutMs: OPEN_TIMEOUT_MS,
    });
    const untouched = await measure(session, scratch, "untouched", pids);
    if ((await session.executeAsync(ADD_QR_CODE)) < 1) throw new Error("the QR code was not added");
    const withCode = await measure(session, scratch, "qr", pids);

    const scan = join(scratch, "scan.pdf");
    const { bytes: scanBytes, pages: scanPages } = await largeScanDocument(SCAN_BYTES);
    writeFileSync(scan, scanBytes);
    // The QR code is unsaved work: New file asks first, and is told yes.
    await session.execute("window.confirm = () => true; return true;");
    await openFile(session, scan, {
      pages: scanPages,
      also: `window.__marramPagesLoading === false && window.previewItems?.length === ${scanPages}`,
      timeoutMs: OPEN_TIMEOUT_MS,
    });
    const scanned = await measure(session, scratch, "scan", pids);
    if ((await session.executeAsync(ADD_QR_CODE)) < 1) throw new Error("the QR code was not added to the scan");
    const scanWithCode = await measure(session, scratch, "scan-qr", pids);
    const bare = [];
    for (let run = 0; run < RUNS; run++) bare.push(await barePanelConfirm(join(scratch, `bare${run}.pdf`)));
    const loadAfter = loadavg()[0];

    console.log(
      `Download in the desktop program, press to file (panel typing left out), ${PAGES}-page paper (${(paperBytes.length / 1048576).toFixed(1)} MB) and a ${scanPages}-page scan (${(scanBytes.length / 1048576).toFixed(1)} MB), median of ${RUNS}`,
    );
    console.log(`${"".padEnd(22)}${COLUMNS.map((v) => v.padStart(10)).join("")}`);
    report("paper, untouched", untouched);
    report("paper, one QR code", withCode);
    report("scan, untouched", scanned);
    report("scan, one QR code", scanWithCode);
    console.log(
      `  "panel ok" is the panel's own time from Return to its answer, left out; the same GTK panel in a bare program: ${median(bare).toFixed(0)} ms (${bare.map((v) => v.toFixed(0)).join(", ")})`,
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
