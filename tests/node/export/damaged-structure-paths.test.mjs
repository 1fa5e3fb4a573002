// The damaged-structure table through the paths that read a document
// outside the engines: split (the page's pdf-lib, which rebuilds damaged
// page trees after every load), signing's preparation, table extraction,
// the Word conversion and the JPG images (the last three through pdf.js). Each path either answers
// what a reader shows (PDF outputs pass qpdf --check and pdftotext reads
// every page's text; the CSV model and the Word file hold the texts, the
// images of pages with text are drawn on) or
// refuses with a sentence naming what is damaged, never a JavaScript error.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import * as docx from "docx";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { limitPdfLibStreams } from "../../../public/js/document/pdf-lib-limits.js";
import { buildSplitParts } from "../../../public/js/export/split/split-parts.js";
import { buildSplits } from "../../../public/js/export/split/split-ranges.js";
import { pageTreeLibraryOf, repairPageTree } from "../../../packages/core/src/zez-aduz/document/page-tree.ts";
import { addSignaturePlaceholder } from "../../../packages/core/src/signing/placeholder.ts";
import { extractTablesWith } from "../../../packages/core/src/conversions/table-extract.ts";
import { convertPdfDataToDocx } from "../../../packages/core/src/conversions/pdf-to-docx.ts";
import { sentenceForPdfJsOpenFailure } from "../../../packages/core/src/zez-aduz/document/pdfjs-open-failure.ts";
import { renderPagesAsJpegs } from "../../../public/js/export/jpg-export.js";
import { DAMAGED_STRUCTURES } from "../../fixtures/hostile/damaged-structures.mjs";
import { qpdfCheck, writeScratch, run } from "./support.mjs";

const require = createRequire(import.meta.url);
const { createCanvas } = require("@napi-rs/canvas");
const jpeg = require("jpeg-js");
// A namespace of its own, limited and repaired after every load as the page's is.
const PDFLib = require("pdf-lib-plus-encrypt/dist/pdf-lib-plus-encrypt.js");
limitPdfLibStreams(PDFLib, { afterLoad: (pdfDoc) => repairPageTree(pdfDoc, pageTreeLibraryOf(PDFLib)) });

const JAVASCRIPT_ERROR_TEXT =
  /TypeError|RangeError|ReferenceError|is not a function|Cannot read propert|call stack|undefined|null/u;
const NAMES_WHAT = /page|catalog|object|stream|content|resources|form|tree/iu;
const DOCUMENT_OPTIONS = { verbosity: 0, isEvalSupported: false };
const unspaced = (text) => text.replace(/\s+/gu, "");

// pdftotext of a PDF output, one entry per page.
function pdfPageTexts(bytes) {
  const path = writeScratch(bytes, "damaged-path.pdf");
  const check = qpdfCheck(path);
  assert.equal(check.status, 0, `qpdf --check: ${check.stdout}${check.stderr}`);
  return run("pdftotext", [path, "-"]).split("\f").slice(0, -1);
}

// Canvases for the JPG loop: the native canvas, with the webview's toBlob.
const canvasDocument = {
  createElement: () => {
    const canvas = createCanvas(1, 1);
    canvas.toBlob = (done, type, quality) => done(new Blob([canvas.toBuffer(type, Math.round(quality * 100))]));
    return canvas;
  },
};

// Dark pixels of a JPEG: text drawn on the white page.
async function darkPixels(blob) {
  const { data } = jpeg.decode(new Uint8Array(await blob.arrayBuffer()), { useTArray: true });
  let dark = 0;
  for (let index = 0; index < data.length; index += 4) if (data[index] < 128) dark += 1;
  return dark;
}

// Every path: from the input bytes to the text of each page it answers.
const PATHS = [
  {
    path: "split into single pages",
    run: async (input) => {
      const source = await PDFLib.PDFDocument.load(input);
      const splits = buildSplits("single", source.getPageCount(), { pattern: "part_{{page}}" });
      const parts = await buildSplitParts(source, splits, { PDFLib });
      return parts.flatMap((part) => pdfPageTexts(part.bytes));
    },
  },
  {
    path: "signing's preparation",
    run: async (input) => {
      const prepared = await addSignaturePlaceholder(PDFLib, input, {
        signerName: "Damaged Tester",
        reason: "",
        location: "",
        signingDate: "D:20261217090000Z",
        stringForm: "literal",
      });
      return pdfPageTexts(prepared.bytes);
    },
  },
  {
    path: "table extraction",
    run: async (input) => {
      const file = new Blob([input], { type: "application/pdf" });
      const result = await extractTablesWith(pdfjs, file, { debugCell: false, onError: () => {} }, DOCUMENT_OPTIONS);
      // Each page's text as the extraction grouped it in rows.
      return Array.from({ length: result.rawData.totalPages }, (_, index) => {
        const rows = result.rawData.groupedItemsByPage[index + 1] ?? new Map();
        return [...rows.values()].flatMap((pieces) => pieces.map((piece) => piece.item.str ?? "")).join(" ");
      });
    },
  },
  {
    path: "Word conversion",
    run: async (input) => {
      const { docxBlob, extractedData } = await convertPdfDataToDocx(
        { pdfData: input },
        { pdfjs, docx, documentOptions: DOCUMENT_OPTIONS },
      );
      const path = writeScratch(new Uint8Array(await docxBlob.arrayBuffer()), "damaged-path.docx");
      const body = execFileSync("unzip", ["-p", path, "word/document.xml"], { encoding: "utf8" });
      // The Word file holds no page breaks of the PDF's; each page's text is looked for in the whole body.
      return Array.from({ length: extractedData.pageCount }, () => body);
    },
  },
  {
    path: "JPG images",
    // The page's text is not read back from an image: a page with text
    // answers "drawn" when its image holds dark pixels.
    texts: (texts) => texts.map((text) => (text ? "drawn" : "")),
    run: async (input) => {
      const pdf = await pdfjs
        .getDocument({ data: input.slice(), ...DOCUMENT_OPTIONS })
        .promise.catch((error) => Promise.reject(sentenceForPdfJsOpenFailure(error)));
      try {
        const images = await renderPagesAsJpegs(pdf, { document: canvasDocument, lib: pdfjs });
        return Promise.all(images.map(async (image) => ((await darkPixels(image)) > 0 ? "drawn" : "")));
      } finally {
        await pdf.destroy();
      }
    },
  },
];

describe("damaged structures through split, signing, tables, Word and JPG", () => {
  for (const fixture of DAMAGED_STRUCTURES) {
    for (const { path, run: runPath, texts: shown = (texts) => texts } of PATHS) {
      test(`${fixture.name}: ${path}`, async () => {
        let pages;
        try {
          pages = await runPath(fixture.build());
        } catch (error) {
          const message = String(error?.message ?? error);
          assert.doesNotMatch(message, JAVASCRIPT_ERROR_TEXT, `not a sentence: ${error?.stack ?? error}`);
          assert.match(message, NAMES_WHAT);
          if (fixture.texts.length > 0) assert.fail(`a readable file was refused: ${message}`);
          return;
        }
        assert.notEqual(fixture.texts.length, 0, "a file with no readable catalog or page tree was answered");
        assert.equal(pages.length, fixture.texts.length, `pages answered: ${JSON.stringify(pages)}`);
        shown(fixture.texts).forEach((text, index) => {
          assert.ok(unspaced(pages[index]).includes(unspaced(text)), `page ${index + 1} misses "${text}"`);
        });
      });
    }
  }
});
