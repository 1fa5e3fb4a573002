// The export case with drawn elements: one Letter page carrying 50 text
// boxes (Helvetica, regular and bold) and a 10 x 10 table of Chinese text.
// Prints, as medians of several runs, the time of `generatePDF` and the
// output's size, and, from pdffonts, the embedded faces of the output and
// whether each family and style used is embedded exactly once.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";
import { median } from "../support.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument } = require("pdf-lib-plus-encrypt");

const LOAD_TIMEOUT_MS = 120_000;
const TEXT_BOXES = 50;
const TABLE_SIZE = 10;
// The faces the case uses: helvetica regular and bold are Liberation Sans, the Chinese cells Noto Sans SC.
const EXPECTED_FACES = ["LiberationSans", "LiberationSans-Bold", "NotoSansSC-Regular"];

async function letterPage() {
  const doc = await PDFDocument.create();
  doc.addPage([612, 792]);
  return doc.save({ useObjectStreams: false });
}

// Runs in the page: the records of the case, put into the element maps.
async function putCaseRecords([boxes, size]) {
  const { elementMaps } = await import("/js/elements/element-maps.js");
  const annotations = Array.from({ length: boxes }, (_, index) => ({
    id: `bench_text_${index}`,
    x: 20 + (index % 5) * 150,
    y: 20 + Math.floor(index / 5) * 40,
    text: `Text box ${index} with a few words`,
    fontSize: 11,
    color: "#000000",
    fontFamily: "helvetica",
    fontWeight: index % 2 ? "bold" : "normal",
    width: 140,
  }));
  const words = ["数据", "表格", "导出", "中文", "单元", "字体", "页面", "测试", "文本", "嵌入"];
  const cells = Array.from({ length: size }, (_, row) =>
    Array.from({ length: size }, (_, col) => ({
      text: `${words[(row + col) % words.length]}${row}${col}`,
      width: 72,
      height: 28,
    })),
  );
  elementMaps.annotations.set(1, annotations);
  elementMaps.tables.set(1, [
    {
      id: "bench_table",
      x: 40,
      y: 450,
      rows: size,
      cols: size,
      cells,
      rotation: 0,
      fontFamily: "helvetica",
      fontSize: 10,
      borderWidth: 1,
      borderColor: "#d1d5db",
    },
  ]);
}

async function exportOnce(browser, origin, input) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(
    () => typeof window.generatePDF === "function" && Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons),
  );
  await page.setInputFiles("#file-input", [input]);
  await page.waitForFunction(
    () => document.querySelectorAll("#pdf-container .page").length === 1 && window.__marramPagesLoading === false,
    null,
    { timeout: LOAD_TIMEOUT_MS },
  );
  await page.evaluate(putCaseRecords, [TEXT_BOXES, TABLE_SIZE]);
  const result = await page.evaluate(async () => {
    const start = performance.now();
    const { pdfBlob } = await window.generatePDF();
    const ms = performance.now() - start;
    const bytes = new Uint8Array(await pdfBlob.arrayBuffer());
    let text = "";
    for (let index = 0; index < bytes.length; index += 0x8000)
      text += String.fromCharCode(...bytes.subarray(index, index + 0x8000));
    return { ms, base64: btoa(text) };
  });
  await page.close();
  return { ms: result.ms, bytes: Buffer.from(result.base64, "base64") };
}

// The embedded faces pdffonts lists, without their subset tags.
function embeddedFaces(path) {
  const lines = execFileSync("pdffonts", [path], { encoding: "utf8" })
    .split("\n")
    .slice(2)
    .filter((line) => line.trim());
  return lines
    .filter((line) => line.trim().split(/\s+/).slice(-5)[0] === "yes")
    .map((line) =>
      line
        .trim()
        .split(/\s+/)[0]
        .replace(/^[A-Z]{6}\+/, ""),
    );
}

/**
 * Runs the case `runs` times in `browser` against the page served at
 * `origin`, writing files under `scratch`; prints one line of figures.
 */
export async function runElementsCase({ browser, origin, scratch, runs }) {
  const input = join(scratch, "letter.pdf");
  writeFileSync(input, await letterPage());
  const results = [];
  for (let run = 0; run < runs; run++) results.push(await exportOnce(browser, origin, input));
  const output = join(scratch, "elements.pdf");
  writeFileSync(output, results[0].bytes);
  const faces = embeddedFaces(output);
  const once =
    EXPECTED_FACES.every((face) => faces.filter((name) => name === face).length === 1) &&
    faces.length === EXPECTED_FACES.length;
  console.log("");
  console.log(
    `export of ${TEXT_BOXES} text boxes and a ${TABLE_SIZE} x ${TABLE_SIZE} table of Chinese text, median of ${runs} runs`,
  );
  console.log("export ms   output KB   embedded faces                                   one per face");
  console.log(
    [
      median(results.map((result) => result.ms))
        .toFixed(0)
        .padStart(9),
      (median(results.map((result) => result.bytes.length)) / 1024).toFixed(0).padStart(11),
      `  ${faces.join(", ")}`.padEnd(50),
      (once ? "yes" : "no").padStart(12),
    ].join(" "),
  );
}
