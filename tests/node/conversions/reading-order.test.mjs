// The Word export's reading order on column layouts: the words of
// word/document.xml (read by Python's XML parser, paragraph by paragraph)
// against the order a reader reads the fixture, which its generator
// knows. Poppler's pdftotext holds the same words, whatever its order.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";
import * as docx from "docx";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { convertPdfDataToDocx } from "../../../packages/core/src/conversions/pdf-to-docx.ts";
import { pageLayout, regionRank } from "../../../packages/core/src/conversions/docx-columns.ts";
import { CAPTION, TITLE, columnDocument, singleColumnDocument } from "../../fixtures/conversions/column-documents.mjs";

const folder = mkdtempSync(join(tmpdir(), "quillspan-columns-"));
after(() => rmSync(folder, { recursive: true, force: true }));

const PARAGRAPHS = `
import sys, zipfile, xml.etree.ElementTree as ET
W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read("word/document.xml"))
for p in root.iter(W + "p"):
    print("".join(t.text or "" for t in p.iter(W + "t")))
`;

/** The .docx of `bytes`: its paragraphs as document.xml holds them, and the blocks they came from. */
async function wordParagraphs(bytes, name) {
  const { docxBlob, extractedData } = await convertPdfDataToDocx(
    { pdfData: bytes },
    { pdfjs, docx, documentOptions: { verbosity: 0, isEvalSupported: false } },
  );
  const path = join(folder, `${name}.docx`);
  writeFileSync(path, Buffer.from(await docxBlob.arrayBuffer()));
  const paragraphs = execFileSync("/usr/bin/python3", ["-c", PARAGRAPHS, path], { encoding: "utf8" })
    .split("\n")
    .filter((line) => line.trim() !== "");
  return Object.assign(paragraphs, { blocks: extractedData.paragraphs });
}

const wordsOf = (lines) => lines.join(" ").split(/\s+/).filter(Boolean);

function popplerWords(bytes, name) {
  const path = join(folder, `${name}.pdf`);
  writeFileSync(path, bytes);
  return execFileSync("pdftotext", [path, "-"], { encoding: "utf8" }).split(/\s+/).filter(Boolean);
}

describe("columns read one after the other", () => {
  const CASES = [
    ["two columns", { columns: 2 }],
    ["three columns", { columns: 3 }],
    ["a title and a caption across two columns", { columns: 2, spanning: true }],
  ];
  for (const [name, options] of CASES) {
    test(name, async () => {
      const { bytes, words } = await columnDocument(options);
      assert.deepEqual(popplerWords(bytes, name).sort(), [...words].sort(), "the fixture holds its generator's words");
      const paragraphs = await wordParagraphs(bytes, name);
      assert.deepEqual(wordsOf(paragraphs), words);
      if (options.spanning) {
        // The title and the caption are paragraphs of their own.
        assert.ok(paragraphs.includes(TITLE), paragraphs.slice(0, 3).join(" | "));
        assert.ok(paragraphs.includes(CAPTION));
      }
    });
  }
});

test("a single column reads line by line, label and value lines included, as before", async () => {
  const { bytes, words } = await singleColumnDocument();
  const paragraphs = await wordParagraphs(bytes, "single");
  assert.deepEqual(wordsOf(paragraphs), words);
  // No gutter was found: every item keeps the one region, so the order is the plain one of lines.
  assert.deepEqual([...new Set(paragraphs.blocks.flatMap((block) => block.items.map((item) => item.region)))], [0]);
  assert.deepEqual(popplerWords(bytes, "single").sort(), [...words].sort());
});

describe("the page layout", () => {
  const line = (x, y, width, text = "word") => ({ text, x, y, width, fontSize: 10 });
  const rows = (count, ...columns) =>
    Array.from({ length: count }, (_, r) => columns.map(([x, width]) => line(x, 100 + r * 12, width))).flat();

  test("gutters need rows on both sides, more open than covered, a font size wide, wide columns and no wider than half a column", () => {
    const CASES = [
      // [items, number of gutters]
      [rows(10, [50, 200], [280, 200]), 1],
      [rows(10, [50, 150], [226, 150], [402, 150]), 2],
      // Only three rows have both columns: too short a stretch.
      [rows(3, [50, 200], [280, 200]), 0],
      // A 5 pt gap is no gutter at 10 pt.
      [rows(10, [50, 200], [255, 200]), 0],
      // A narrow column of numbers beside the text is a table's, not a column.
      [rows(10, [50, 400], [470, 30]), 0],
      // Labels far from their values: the gap is wider than half a column.
      [rows(10, [50, 90], [300, 120]), 0],
      // Twelve full-width lines run on into eight two-column lines: more rows cover the strip than leave it open.
      [[...rows(12, [50, 430]), ...rows(8, [50, 200], [280, 200]).map((item) => ({ ...item, y: item.y + 144 }))], 0],
      // The same two blocks with white space between them: the lower one has its gutter.
      [[...rows(12, [50, 430]), ...rows(8, [50, 200], [280, 200]).map((item) => ({ ...item, y: item.y + 200 }))], 1],
    ];
    assert.deepEqual(
      CASES.map(([items]) => pageLayout(items).gutters.length),
      CASES.map(([, count]) => count),
    );
  });

  test("blocks apart by white space: a title block alone, headings atop the columns and a column running on alone join them", () => {
    const shifted = (items, dy) => items.map((item) => ({ ...item, y: item.y + dy }));
    const items = [
      // A title and an author line across the page, then white space.
      line(50, 10, 430),
      line(120, 24, 290),
      // Two headings atop the columns, white space below them.
      line(50, 100 - 30, 60),
      line(280, 100 - 30, 90),
      ...rows(10, [50, 200], [280, 200]),
      // After more white space, the left column runs on alone.
      ...shifted(rows(8, [50, 200]), 150),
    ];
    const layout = pageLayout(items);
    assert.deepEqual(
      [layout.spanning, layout.bandGutters.map((gutters) => gutters.length)],
      [
        [true, false],
        [0, 1],
      ],
    );
    const rank = (x, y) => regionRank(layout, x, y, 200);
    // Left heading, left column and its lone rest read first; the right heading and column next.
    assert.deepEqual(
      [rank(50, 10), rank(50, 70), rank(50, 100), rank(50, 300), rank(280, 70), rank(280, 100)],
      [0, 1, 1, 1, 2, 2],
    );
  });

  test("a line across the gutter starts a spanning band; an image across it does too", () => {
    const items = [
      line(50, 80, 430),
      ...rows(6, [50, 200], [280, 200]),
      line(100, 200, 300),
      ...rows(6, [50, 200], [280, 200]).map((item) => ({ ...item, y: item.y + 120 })),
    ];
    assert.deepEqual(pageLayout(items).spanning, [true, false, true, false]);
    const withImage = pageLayout(rows(12, [50, 200], [280, 200]), [{ x: 60, y: 150, width: 400 }]);
    assert.deepEqual(
      [withImage.bandTops, withImage.spanning],
      [
        [100, 150, 160],
        [false, true, false],
      ],
    );
    // A left column's line reaching past the gutter's middle, short of the right column, spans nothing.
    const overflowing = [...rows(12, [50, 200], [280, 200]), line(50, 175, 220)];
    assert.deepEqual(pageLayout(overflowing).spanning, [false]);
  });
});
