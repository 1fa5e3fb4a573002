// The Word export and Extract Tables on pages typeset by pdflatex (the
// committed fixtures): a two-column paper under a full-width title and
// author block, a three-column newsletter and a one-column report. The
// .docx is read by python3-docx and judged page by page against poppler's
// pdftotext: its consecutive lines within a block read on in the .docx,
// each of its words is a word of the .docx, every heading is a paragraph
// of its own, and no mark or piece of the author block is one. Tables are
// read row by row, as a reader reads them, where poppler reads their
// columns one after the other; their cells are judged by Extract Tables.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, describe, test } from "node:test";
import * as docx from "docx";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { convertPdfDataToDocx } from "../../../packages/core/src/conversions/pdf-to-docx.ts";
import { extractTablesWith } from "../../../packages/core/src/conversions/table-extract.ts";
import { comparePage, docxPages } from "../../fixtures/conversions/latex/reading-checks.mjs";
import { AUTHORS, HEADINGS, TABLES } from "../../fixtures/conversions/latex/expected.mjs";

const here = join(dirname(fileURLToPath(import.meta.url)), "../../fixtures/conversions/latex");
const folder = mkdtempSync(join(tmpdir(), "quillspan-typeset-"));
after(() => rmSync(folder, { recursive: true, force: true }));
const OPEN = { verbosity: 0, isEvalSupported: false };
// A paragraph of marks or punctuation alone.
const MARK_ONLY = /^[\p{S}\p{P}\s]+$/u;

/** The CSV blocks as arrays of cells, without their "Table n" lines. */
const csvTables = (csv) =>
  csv
    .split("\n\n")
    .filter((block) => block.trim() !== "")
    .map((block) =>
      block
        .split("\n")
        .slice(1)
        .map((line) => [...line.matchAll(/"((?:[^"]|"")*)"/g)].map((match) => match[1].replace(/""/g, '"'))),
    );

for (const name of ["article", "newsletter", "report"]) {
  describe(`the ${name}`, () => {
    const pdfPath = join(here, `${name}.pdf`);
    const bytes = new Uint8Array(readFileSync(pdfPath));
    const cells = new Set(TABLES[name].flat(2));

    test("as Word: poppler's lines read on, its words stay apart, headings and marks where a reader has them", async () => {
      const { docxBlob } = await convertPdfDataToDocx({ pdfData: bytes }, { pdfjs, docx, documentOptions: OPEN });
      const path = join(folder, `${name}.docx`);
      writeFileSync(path, Buffer.from(await docxBlob.arrayBuffer()));
      const pages = docxPages(path);
      const all = pages.flat();
      pages.forEach((paragraphs, index) => {
        const page = comparePage(pdfPath, index + 1, paragraphs, { skipLine: (line) => cells.has(line) });
        assert.ok(page.pairs >= 10, `page ${index + 1} has lines to judge`);
        assert.ok(
          page.adjacent >= 0.95 * page.pairs,
          `page ${index + 1}: ${page.adjacent}/${page.pairs}\n${page.broken.join("\n")}`,
        );
        assert.deepEqual(page.missing, [], `page ${index + 1}: glued or lost words`);
        assert.deepEqual(
          paragraphs.filter((text) => MARK_ONLY.test(text)),
          [],
          `page ${index + 1}: marks alone`,
        );
      });
      for (const heading of HEADINGS[name]) assert.ok(all.includes(heading), `${heading} is a paragraph of its own`);
      if (name === "article") {
        // The author block reads as one paragraph with its marks in place.
        const authors = all.filter((text) => AUTHORS.some((part) => text.includes(part)));
        assert.equal(authors.length, 1, authors.join(" | "));
        assert.match(
          authors[0],
          /^Ada Lindqvist∗ Bruno Castel† Chen Wei∗ ∗ North Harbour Institute † Valley Software Works/,
        );
        // A footnote mark stays with its word and its footnote; a math index with its letter.
        const text = all.join(" ");
        assert.match(text, /a trace1 of the operations/);
        assert.ok(all.some((paragraph) => paragraph.startsWith("1 A trace is one path")));
        assert.match(text, /guards gi along it/);
      }
    });

    test("Extract Tables finds the real tables cell for cell, and nothing else", async () => {
      const result = await extractTablesWith(
        pdfjs,
        new Blob([bytes], { type: "application/pdf" }),
        { debugCell: false, combineByHeaders: true, onError: () => {} },
        OPEN,
      );
      assert.equal(result.tablesFound, TABLES[name].length);
      assert.deepEqual(csvTables(result.csvData), TABLES[name]);
    });
  });
}
