import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { inflateSync } from "node:zlib";
import { optimizePdfStructurally } from "../../../src/zez-aduz/optimize/optimize";
import { collectReusablePathChunks } from "../../../src/zez-aduz/optimize/path-chunks";
import { promoteRepeatedPathChunksToForms } from "../../../src/zez-aduz/optimize/path-motifs";
import { PDFDocument, PDFRawStream } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses } from "../support";
import { renderedPixelDifferences } from "./support";
import { filledShape, repeatedShapes, vectorPagesPdf } from "./vector-fixtures";
import { qpdfObjects } from "./driver-checks";

const motifWarning = (forms: number, occurrences: number) =>
  `zez-aduz structural optimizer promoted ${forms} repeated ` +
  `vector path motif${forms === 1 ? "" : "s"} into Form XObject reuse across ${occurrences} occurrence${occurrences === 1 ? "" : "s"}.`;

/** The decoded text of every page content stream of a saved PDF, as qpdf reads it. */
async function pageTexts(bytes: Uint8Array): Promise<string[]> {
  const pdfDoc = await PDFDocument.load(bytes);
  return pdfDoc.getPages().map((page) => {
    const contents = page.node.Contents();
    const stream = contents && "contents" in contents ? (contents as PDFRawStream) : undefined;
    return stream ? Buffer.from(inflateSync(stream.contents)).toString("latin1") : "";
  });
}

function formDictionaries(bytes: Uint8Array): Record<string, unknown>[] {
  return [...qpdfObjects(bytes).values()]
    .map((object) => object.stream?.dict)
    .filter((dict): dict is Record<string, unknown> => dict?.["/Subtype"] === "/Form");
}

describe("path-motif promotion", () => {
  test("100 copies of a 200-character shape under translations become one form and 100 invocations", async () => {
    const input = await vectorPagesPdf([{ content: repeatedShapes(100, 4) }]);
    const result = await optimizePdfStructurally(input, { level: "high" });
    assertQpdfCheckPasses(result.bytes);
    assert.ok(result.warnings.includes(motifWarning(1, 100)), result.warnings.join("\n"));
    const [text] = await pageTexts(result.bytes);
    assert.equal(text.match(/\/Pfx__pdfNext1 Do/g)?.length, 100);
    assert.equal(text.match(/ c\b/g), null, "no curve is left in the page stream");
    const forms = formDictionaries(result.bytes);
    assert.equal(forms.length, 1);
    assert.deepEqual(forms[0]["/Matrix"], [1, 0, 0, 1, -40, -60]);
    assert.deepEqual(renderedPixelDifferences(input, result.bytes), [0]);
    assert.ok(result.bytes.length < input.length);
  });

  const kept: [string, string][] = [
    ["99 copies", repeatedShapes(99, 4)],
    ["100 copies of a 40-character shape", repeatedShapes(100, 0).replace(/ h f/g, " 5 5 l h f")],
    ["100 copies under a rotation", repeatedShapes(100, 4, (shape) => `q 0.8 0.6 -0.6 0.8 0 0 cm ${shape} Q`)],
    [
      "100 copies filled with a pattern",
      `/Pattern cs /P1 scn\n${repeatedShapes(100, 4).replace("0.2 0.4 0.8 rg\n", "")}`,
    ],
  ];
  for (const [name, content] of kept) {
    test(`${name} stay as they are`, async () => {
      const input = await vectorPagesPdf([{ content }]);
      const pdfDoc = await PDFDocument.load(input);
      assert.deepEqual(promoteRepeatedPathChunksToForms(pdfDoc, "high"), {
        promotedFormCount: 0,
        promotedOccurrenceCount: 0,
      });
      const result = await optimizePdfStructurally(input, { level: "max" });
      assert.ok(!result.warnings.some((warning) => warning.includes("motif")), result.warnings.join("\n"));
    });
  }

  test("copies under a pure translation are promoted", async () => {
    const content = repeatedShapes(100, 4, (shape) => `q 1 0 0 1 3 5 cm ${shape} Q`);
    const pdfDoc = await PDFDocument.load(await vectorPagesPdf([{ content }]));
    assert.deepEqual(promoteRepeatedPathChunksToForms(pdfDoc, "high"), {
      promotedFormCount: 1,
      promotedOccurrenceCount: 100,
    });
  });

  test("levels below high promote nothing", async () => {
    const pdfDoc = await PDFDocument.load(await vectorPagesPdf([{ content: repeatedShapes(100, 4) }]));
    for (const level of ["low", "medium"]) {
      assert.deepEqual(promoteRepeatedPathChunksToForms(pdfDoc, level), {
        promotedFormCount: 0,
        promotedOccurrenceCount: 0,
      });
    }
  });

  test("a 70,000-character shape drawn twice in one stream is promoted with a padding of 128; once per stream it is not", async () => {
    const big = (x: number) => filledShape(x, 300, 1400);
    const inOne = await PDFDocument.load(await vectorPagesPdf([{ content: `${big(200)}\n${big(400)}\n` }]));
    assert.deepEqual(promoteRepeatedPathChunksToForms(inOne, "high"), {
      promotedFormCount: 1,
      promotedOccurrenceCount: 2,
    });
    const saved = new Uint8Array(await inOne.save({ useObjectStreams: false }));
    const [form] = formDictionaries(saved);
    const bbox = form["/BBox"] as number[];
    // The box holds the exemplar (drawn around x 200) in the form's own space.
    assert.ok(Math.abs(bbox[0] - (196 - 128)) < 0.01 && Math.abs(bbox[2] - (205 + 128)) < 0.01, JSON.stringify(bbox));
    const inTwo = await PDFDocument.load(
      await vectorPagesPdf([{ content: `${big(200)}\n` }, { content: `${big(400)}\n` }]),
    );
    assert.deepEqual(promoteRepeatedPathChunksToForms(inTwo, "high"), {
      promotedFormCount: 0,
      promotedOccurrenceCount: 0,
    });
  });

  test("bytes above 127 in a string of a rewritten stream are kept byte for byte", async () => {
    const content = `BT /F1 12 Tf 72 760 Td (caf\xe9 \xff\x80) Tj ET\n${repeatedShapes(100, 4)}`;
    const pdfDoc = await PDFDocument.load(await vectorPagesPdf([{ content }]));
    promoteRepeatedPathChunksToForms(pdfDoc, "high");
    const [text] = await pageTexts(new Uint8Array(await pdfDoc.save({ useObjectStreams: false })));
    assert.ok(text.includes("(caf\xe9 \xff\x80) Tj"));
  });

  test("signatures are relative to the first point, rounded to 6 decimals", () => {
    const chunks = collectReusablePathChunks(
      "10 20 m 11.5 20 l 10 22.0000001 l h f 110 220 m 111.5 220 l 110 222 l h f",
    );
    assert.equal(chunks.length, 2);
    assert.equal(chunks[0].signature, "m:0,0|l:1.5,0|l:0,2|h|f");
    assert.equal(chunks[1].signature, chunks[0].signature);
    assert.deepEqual([chunks[1].minX, chunks[1].minY, chunks[1].maxX, chunks[1].maxY], [110, 220, 111.5, 222]);
  });
});
