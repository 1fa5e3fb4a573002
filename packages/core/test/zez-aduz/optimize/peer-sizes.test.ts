// The saved file against qpdf's rewrite of the same input: objects no
// reference reaches are dropped at every level, and "medium" is never
// larger than `qpdf --object-streams=generate --recompress-flate
// --compression-level=6` (the same Flate level) on the optimizer fixtures.

import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";
import { optimizePdfStructurally } from "../../../src/zez-aduz/optimize/optimize";
import { PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses, runTool, withTempPdf } from "../support";
import { readerFacts, readOptimizeFixture, renderDifferences } from "./driver-checks";

const LEVELS = ["low", "medium", "high", "max"] as const;
const FIXTURES = join(import.meta.dirname, "../../../../../tests/fixtures/optimize");

/** Every object the file's cross-reference data lists, reached or not, as qpdf reads them (JSON, stream data left out). */
function listedObjects(bytes: Uint8Array): string {
  return withTempPdf(bytes, (path) => runTool("qpdf", ["--json", "--json-stream-data=none", path]));
}

function qpdfRewriteSize(bytes: Uint8Array): number {
  return withTempPdf(bytes, (path) => {
    try {
      runTool("qpdf", [
        "--object-streams=generate",
        "--recompress-flate",
        "--compression-level=6",
        path,
        `${path}.out`,
      ]);
    } catch (error) {
      // qpdf exits 3 for warnings that still give a file.
      if ((error as { status?: number }).status !== 3) throw error;
    }
    return readFileSync(`${path}.out`).length;
  });
}

/** A text page, plus an orphaned stream and dictionary (no reference reaches them) and a reachable one. */
async function documentWithOrphans(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const page = doc.addPage([300, 200]);
  page.drawText("Kept words on the page", { x: 20, y: 100, size: 14 });
  doc.context.register(
    doc.context.flateStream("% orphaned drawing\n".repeat(400), { Marker: "orphaned-stream-marker" }),
  );
  doc.context.register(doc.context.obj({ Marker: doc.context.obj("orphaned-dictionary-marker") }));
  const kept = doc.context.register(doc.context.obj({ Marker: doc.context.obj("reachable-dictionary-marker") }));
  doc.catalog.set(PDFName.of("KeptExtra"), kept);
  return doc.save({ useObjectStreams: false });
}

describe("objects no reference reaches are not saved", () => {
  for (const level of LEVELS) {
    test(`at ${level}`, async () => {
      const input = await documentWithOrphans();
      const before = listedObjects(input);
      assert.ok(before.includes("orphaned-stream-marker") && before.includes("orphaned-dictionary-marker"));
      const output = (await optimizePdfStructurally(input, { level, allowLargerOutput: false })).bytes;
      assertQpdfCheckPasses(output);
      const after = listedObjects(output);
      assert.ok(!after.includes("orphaned-stream-marker"), "the orphaned stream was saved");
      assert.ok(!after.includes("orphaned-dictionary-marker"), "the orphaned dictionary was saved");
      assert.ok(after.includes("reachable-dictionary-marker"), "a reachable object was dropped");
      assert.deepEqual(readerFacts(output), readerFacts(input));
      assert.ok(renderDifferences(input, output).every((difference) => difference === 0));
    });
  }
});

describe("medium is never larger than qpdf's object-stream rewrite", () => {
  // An XFA form keeps its content streams as they are (qpdf compresses them), so it is not held to this.
  const names = [
    ...readdirSync(FIXTURES).filter(
      (name) => name.endsWith(".pdf") && !["xfa-form.pdf", "unreadable-filter.pdf"].includes(name),
    ),
    ...readdirSync(join(FIXTURES, "jpeg-colour")).map((name) => join("jpeg-colour", name)),
  ];
  for (const name of names) {
    test(name, async () => {
      const input = readOptimizeFixture(name);
      const output = (await optimizePdfStructurally(input, { level: "medium", allowLargerOutput: false })).bytes;
      const qpdf = qpdfRewriteSize(input);
      assert.ok(output.length <= qpdf, `${output.length} bytes against qpdf's ${qpdf}`);
    });
  }
});
