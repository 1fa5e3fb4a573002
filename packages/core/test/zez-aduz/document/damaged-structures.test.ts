// Every engine path over files whose structure is damaged one way each:
// the path either answers a document that qpdf accepts and pdftotext reads
// (the pages a reader shows, in order), or refuses with a sentence of ours,
// never a JavaScript error text.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { PdfEngineError } from "../../../src/zez-aduz/contracts/engine-error";
import { loadPdfDocument, savePdfNextDocument } from "../../../src/zez-aduz/document/pdf-document";
import { optimizePdfStructurally } from "../../../src/zez-aduz/optimize/optimize";
// @ts-expect-error: the fixture builders are plain JavaScript modules.
import { DAMAGED_STRUCTURES } from "../../../../../tests/fixtures/hostile/damaged-structures.mjs";
import { assertQpdfCheckPasses, runTool, withTempPdf } from "../support";
import { redact } from "../redaction/driver-fixtures";
import { rewriteInNode } from "../rewrite/rewrite-fixtures";

interface DamagedStructure {
  name: string;
  build: () => Uint8Array;
  texts: string[];
  fields?: string[];
}

const JAVASCRIPT_ERROR_TEXT =
  /TypeError|RangeError|ReferenceError|is not a function|Cannot read propert|call stack|undefined|null/u;

const pdftotext = (bytes: Uint8Array): string => withTempPdf(bytes, (path) => runTool("pdftotext", [path, "-"]));

// The form field names the form path read, by the length of its input.
const fieldNames = new Map<number, string[]>();

// Every path under test, from the input bytes to the output bytes. The
// optimizer may answer a larger result, so that its own output is checked.
// `gone(texts)` names the texts the path removes (a page's whole line, or a word).
interface EnginePath {
  path: string;
  run: (input: Uint8Array) => Promise<Uint8Array>;
  gone?: (texts: string[]) => string[];
}

const PATHS: EnginePath[] = [
  {
    path: "load and save",
    run: async (input) => {
      const pdfDoc = await loadPdfDocument(input);
      pdfDoc.getPages().forEach((page) => page.drawText("", { x: 10, y: 10 }));
      return savePdfNextDocument(pdfDoc);
    },
  },
  {
    path: "form fields and their appearances",
    run: async (input) => {
      const pdfDoc = await loadPdfDocument(input);
      fieldNames.set(
        input.length,
        pdfDoc
          .getForm()
          .getFields()
          .map((field) => field.getName()),
      );
      return savePdfNextDocument(pdfDoc, { updateFieldAppearances: true });
    },
  },
  {
    path: "compression at low",
    run: async (input) => (await optimizePdfStructurally(input, { level: "low", allowLargerOutput: true })).bytes,
  },
  {
    path: "compression at medium",
    run: async (input) => (await optimizePdfStructurally(input, { level: "medium", allowLargerOutput: true })).bytes,
  },
  {
    path: "redaction of the first line",
    gone: (texts) => texts.slice(0, 1),
    run: async (input) =>
      (await redact(input, [{ page: 1, boxes: [{ x: 30, y: 690, width: 400, height: 40 }] }])).bytes,
  },
  {
    path: "rewrite of a letter",
    gone: () => ["e"],
    run: async (input) => (await rewriteInNode(input, [{ text: "e", replacement: "" }])).bytes,
  },
];

const cases = DAMAGED_STRUCTURES as DamagedStructure[];

describe("damaged structures through every engine path", () => {
  for (const fixture of cases) {
    for (const { path, run, gone } of PATHS) {
      test(`${fixture.name}: ${path}`, async () => {
        let output: Uint8Array;
        try {
          const input = fixture.build();
          output = await run(input);
          if (path.startsWith("form") && fixture.fields) assert.deepEqual(fieldNames.get(input.length), fixture.fields);
        } catch (error) {
          assert.ok(
            error instanceof PdfEngineError,
            `not a sentence of ours: ${String((error as Error)?.stack ?? error)}`,
          );
          assert.doesNotMatch(error.message, JAVASCRIPT_ERROR_TEXT);
          assert.match(error.message, /page|catalog|object|stream|content|resources|form|tree/iu);
          if (fixture.texts.length === 0 || gone) return;
          assert.fail(`a readable file was refused: ${error.message}`);
        }
        assert.notEqual(fixture.texts.length, 0, "a file with no readable catalog or page tree was answered");
        assertQpdfCheckPasses(output);
        const text = pdftotext(output);
        assert.equal(text.split("\f").length - 1, fixture.texts.length, `pages read: ${JSON.stringify(text)}`);
        // A removal may leave a gap where the text stood, so spaces are not compared.
        const removed = gone?.(fixture.texts) ?? [];
        const unspaced = (line: string) => line.replace(/\s+/gu, "");
        for (const line of fixture.texts) {
          const kept = unspaced(removed.reduce((rest, part) => rest.replaceAll(part, ""), line));
          if (kept) assert.ok(unspaced(text).includes(kept), `pdftotext misses "${kept}" in ${JSON.stringify(text)}`);
        }
        for (const part of removed) assert.ok(!text.includes(part), `"${part}" is still read`);
      });
    }
  }
});
