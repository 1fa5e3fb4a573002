// The invisible recognised text over a scan: a two-column page rendered by
// pdftoppm, recognised by tesseract into lines (as the host reports them),
// drawn onto the scan's PDF, then read back by poppler's pdftotext: each
// line's words lie within the line's recognised box (2 pt), and the
// columns read apart.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";
import { exportFontsOf } from "../../../public/js/export/compose/export-fonts.js";
import { visibleBoxOfPage } from "../../../public/js/export/compose/page-geometry.js";
import { createPagePlacement } from "../../../public/js/export/compose/placement.js";
import { drawRecognisedText, recognisedLineFit } from "../../../public/js/export/compose/page-texts.js";
import { PAGE } from "../../fixtures/conversions/column-documents.mjs";
import { recognisedLayerProblems, twoColumnScan } from "../../fixtures/ocr/two-column-scan.mjs";

const PDFLib = createRequire(import.meta.url)("pdf-lib-plus-encrypt");
const folder = mkdtempSync(join(tmpdir(), "quillspan-recognised-"));
after(() => rmSync(folder, { recursive: true, force: true }));

test("a line narrower than its box is spread by spacing, a wider one squeezed to the box", () => {
  const CASES = [
    // [natural width, box width, characters, {spacing, scale}]
    [80, 100, 5, { spacing: 5, scale: 1 }],
    [80, 100, 1, { spacing: 0, scale: 1 }],
    [125, 100, 5, { spacing: 0, scale: 0.8 }],
    [125, 100, 1, { spacing: 0, scale: 0.8 }],
    [100, 100, 5, { spacing: 0, scale: 1 }],
    [50, 0, 5, { spacing: 0, scale: 1 }],
  ];
  assert.deepEqual(
    CASES.map(([natural, box, count]) => recognisedLineFit(natural, box, count)),
    CASES.map(([, , , fit]) => fit),
  );
});

test("the recognised text of a two-column scan lies over its lines and reads column by column", async () => {
  const { scanPath, blocks } = await twoColumnScan(folder);
  assert.ok(blocks.length >= 20, `${blocks.length} lines recognised`);
  const pdfDoc = await PDFLib.PDFDocument.load(readFileSync(scanPath));
  const page = pdfDoc.getPage(0);
  const placement = createPagePlacement({
    box: visibleBoxOfPage(page),
    baseWidth: PAGE[0],
    baseHeight: PAGE[1],
    rotation: 0,
  });
  await drawRecognisedText(blocks, {
    page,
    PDFLib,
    placement,
    fonts: exportFontsOf(pdfDoc, { PDFLib, log: { warn() {} } }),
  });
  const recognised = join(folder, "recognised.pdf");
  writeFileSync(recognised, await pdfDoc.save());
  assert.deepEqual(recognisedLayerProblems(recognised, blocks), []);
});
