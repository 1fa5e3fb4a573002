// The Word export of a two-column pdfTeX paper at article's defaults
// (lipsum-paper.pdf, typeset from lipsum-paper.tex): judged against the
// .tex's own paragraphs in their order (lipsum-paper.json, written by the
// fixture's generator), not against a PDF reader's reading of the file.
// The .docx is read by python3-docx.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, test } from "node:test";
import * as docx from "docx";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { convertPdfDataToDocx } from "../../../packages/core/src/conversions/pdf-to-docx.ts";
import { extractTablesWith } from "../../../packages/core/src/conversions/table-extract.ts";
import { docxPages, paragraphOrder } from "../../fixtures/conversions/latex/reading-checks.mjs";

const here = join(dirname(fileURLToPath(import.meta.url)), "../../fixtures/conversions/latex");
const folder = mkdtempSync(join(tmpdir(), "quillspan-paper-"));
after(() => rmSync(folder, { recursive: true, force: true }));

test("a two-column paper reads column by column, one Word paragraph for each paragraph of its source", async () => {
  const bytes = new Uint8Array(readFileSync(join(here, "lipsum-paper.pdf")));
  const source = JSON.parse(readFileSync(join(here, "lipsum-paper.json"), "utf8"));
  const { docxBlob } = await convertPdfDataToDocx(
    { pdfData: bytes },
    { pdfjs, docx, documentOptions: { verbosity: 0, isEvalSupported: false } },
  );
  const path = join(folder, "lipsum-paper.docx");
  writeFileSync(path, Buffer.from(await docxBlob.arrayBuffer()));
  const pages = docxPages(path);
  const { ratio, missed, split } = paragraphOrder(pages, source);
  assert.ok(ratio >= 0.99, `words in the source's order: ${(100 * ratio).toFixed(1)}%`);
  assert.deepEqual(missed, [], "every paragraph of the source opens a paragraph");
  assert.deepEqual(split, [], "no paragraph is cut inside a page");
  // The title block over the columns, and the floats on their own pages after the text.
  const all = pages.flat();
  for (const line of [
    "A Sample Paper in Two Columns",
    "Table 1: A table float on a page of its own.",
    "Table 2: A wide table float on a page of its own.",
  ])
    assert.ok(all.includes(line), `${line} is a paragraph of its own`);
  assert.ok(all.indexOf("A Sample Paper in Two Columns") < all.indexOf("Abstract"));
  assert.ok(all.some((text) => /^Jane Doe Example University January 1, 2025$/.test(text)));
  assert.equal(pages.length, 5);
});

test("Extract Tables finds the paper's two floats cell for cell, and no table in its columns", async () => {
  const bytes = new Uint8Array(readFileSync(join(here, "lipsum-paper.pdf")));
  const result = await extractTablesWith(
    pdfjs,
    new Blob([bytes], { type: "application/pdf" }),
    { debugCell: false, combineByHeaders: true, onError: () => {} },
    { verbosity: 0, isEvalSupported: false },
  );
  assert.equal(result.tablesFound, 2);
  const cells = result.csvData
    .split("\n\n")
    .filter((block) => block.trim() !== "")
    .map((block) =>
      block
        .split("\n")
        .slice(1)
        .map((line) => [...line.matchAll(/"((?:[^"]|"")*)"/g)].map((match) => match[1])),
    );
  assert.deepEqual(cells, [
    [
      ["Name", "Kind", "Count"],
      ["Alpha", "first", "10"],
      ["Beta", "second", "20"],
      ["Gamma", "third", "30"],
    ],
    [
      ["Site", "Depth", "Width", "Flow"],
      ["North", "4.2", "18", "1.5"],
      ["South", "3.1", "22", "0.9"],
    ],
  ]);
});
