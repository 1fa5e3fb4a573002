import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  collectFormXObjectStreamRefs,
  collectPageContentStreamRefs,
} from "../../../src/zez-aduz/optimize/content-stream-refs";
import {
  recompressFormXObjectStream,
  recompressPageContentStream,
} from "../../../src/zez-aduz/optimize/content-stream-recompress";
import { roundPdfContentNumericOperators } from "../../../src/zez-aduz/operations/canonical-writer";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";
import { loadPdfDocument, savePdfNextDocument } from "../../../src/zez-aduz/document/pdf-document";
import { decodePdfStreamBytes } from "../../../src/zez-aduz/streams/stream-filters";
import { PDFArray, PDFDocument, PDFName, PDFRawStream, PDFRef } from "../../../src/zez-aduz/streams/pdf-library";
import { latin1BytesToString } from "../../../src/zez-aduz/syntax/latin1";
import { assertQpdfCheckPasses } from "../support";
import { formUnderMatrixPdf, pageSplitUnderLargeCmPdf, pageUnderLargeCmPdf, textFormsAndLinksPdf } from "./fixtures";
import { layoutText, renderedPixelDifferences, streamsGrown } from "./support";

interface Tally {
  replaced: number;
  canonicalized: number;
  precisionReduced: number;
}

/** Re-deflates every form and then every page stream, as the optimizer orders them, and saves. */
async function recompressAll(
  input: Uint8Array,
  level: string,
): Promise<{ bytes: Uint8Array; forms: Tally; pages: Tally }> {
  const pdfDoc = await loadPdfDocument(input);
  const forms: Tally = { replaced: 0, canonicalized: 0, precisionReduced: 0 };
  const pages: Tally = { replaced: 0, canonicalized: 0, precisionReduced: 0 };
  const add = (tally: Tally, result: { replaced: boolean; canonicalized: boolean; precisionReduced: boolean }) => {
    tally.replaced += Number(result.replaced);
    tally.canonicalized += Number(result.canonicalized);
    tally.precisionReduced += Number(result.precisionReduced);
  };
  for (const ref of collectFormXObjectStreamRefs(pdfDoc)) add(forms, recompressFormXObjectStream(pdfDoc, ref, level));
  for (const target of collectPageContentStreamRefs(pdfDoc))
    add(pages, recompressPageContentStream(pdfDoc, target, level));
  return { bytes: await savePdfNextDocument(pdfDoc, { useObjectStreams: false }), forms, pages };
}

/** Every number operand of the path and matrix operations of a stream, as values. */
function drawingNumbers(text: string): number[] {
  return parseContentStreamOperations(text)
    .filter((operation) => ["m", "l", "c", "v", "y", "re", "cm"].includes(operation.operator))
    .flatMap((operation) => operation.operands.map((operand) => Number(operand.value)));
}

async function streamText(bytes: Uint8Array, ref: PDFRef): Promise<string> {
  const pdfDoc = await PDFDocument.load(bytes);
  return latin1BytesToString(decodePdfStreamBytes(pdfDoc.context.lookup(ref) as PDFRawStream));
}

describe("re-deflating a document with text, a form, links and annotations", () => {
  for (const level of ["low", "medium", "high", "max"]) {
    test(`level ${level}: qpdf-clean, same text and pixels, no stream longer`, async () => {
      const input = await textFormsAndLinksPdf();
      const { bytes, forms, pages } = await recompressAll(input, level);
      assertQpdfCheckPasses(bytes);
      assert.equal(layoutText(bytes), layoutText(input));
      assert.deepEqual(renderedPixelDifferences(input, bytes), [0, 0, 0]);
      assert.deepEqual(await streamsGrown(input, bytes), []);
      // The badge form is rewritten; the annotation's appearance is too short
      // for Flate to shorten it.
      assert.deepEqual(forms, { replaced: 1, canonicalized: 1, precisionReduced: 0 });
      assert.deepEqual(
        { replaced: pages.replaced, precisionReduced: pages.precisionReduced },
        { replaced: 4, precisionReduced: 0 },
      );
      assert.ok(bytes.length < input.length);
    });
  }

  test("streams it cannot or need not rewrite keep their stored bytes", async () => {
    const input = await textFormsAndLinksPdf();
    const { bytes } = await recompressAll(input, "low");
    const before = await PDFDocument.load(input);
    const after = await PDFDocument.load(bytes);
    const pageThree = (pdfDoc: PDFDocument) => pdfDoc.getPages()[2].node.lookup(PDFName.of("Contents"));
    const storedItems = (pdfDoc: PDFDocument) =>
      (pageThree(pdfDoc) as PDFArray)
        .asArray()
        .map((ref) => [...(pdfDoc.context.lookup(ref as PDFRef) as PDFRawStream).contents]);
    assert.deepEqual(storedItems(after), storedItems(before));
  });
});

/** Renders the input with one stream's path coordinates rounded: the pixels that rounding would move. */
async function pixelsMovedByRounding(input: Uint8Array, ref: PDFRef, places: number): Promise<number> {
  const pdfDoc = await PDFDocument.load(input);
  const stream = pdfDoc.context.lookup(ref) as PDFRawStream;
  const rounded = roundPdfContentNumericOperators(stream.contents, {
    operators: ["m", "l", "c", "v", "re"],
    maxDecimalPlaces: places,
  });
  assert.ok(rounded);
  pdfDoc.context.assign(ref, PDFRawStream.of(stream.dict, rounded));
  const [differences] = renderedPixelDifferences(input, await savePdfNextDocument(pdfDoc, { useObjectStreams: false }));
  return differences;
}

async function contentsRef(bytes: Uint8Array, slot?: number): Promise<PDFRef> {
  const node = (await PDFDocument.load(bytes)).getPages()[0].node;
  const ref =
    slot === undefined ? node.get(PDFName.of("Contents")) : (node.lookup(PDFName.of("Contents")) as PDFArray).get(slot);
  assert.ok(ref instanceof PDFRef);
  return ref;
}

describe("path rounding never happens under an enlarging matrix", () => {
  // Each fixture would visibly change if its paths were rounded (checked
  // first, so that the pixel comparison after re-deflation can fail), and
  // comes back with every coordinate and every pixel unchanged.
  const CASES: {
    name: string;
    level: string;
    build: () => Promise<{ bytes: Uint8Array; ref: PDFRef; places: number }>;
  }[] = [
    {
      name: "a page whose own stream sets 500 0 0 500 cm, at max",
      level: "max",
      build: async () => {
        const bytes = await pageUnderLargeCmPdf();
        return { bytes, ref: await contentsRef(bytes), places: 2 };
      },
    },
    {
      name: "a page whose earlier stream sets 500 0 0 500 cm, at max",
      level: "max",
      build: async () => {
        const bytes = await pageSplitUnderLargeCmPdf();
        return { bytes, ref: await contentsRef(bytes, 1), places: 2 };
      },
    },
    {
      name: "a form under a x500 /Matrix, at high",
      level: "high",
      build: async () => {
        const { bytes, form } = await formUnderMatrixPdf(500);
        return { bytes, ref: form, places: 1 };
      },
    },
    {
      name: "a form drawn by a page under 500 0 0 500 cm, at high",
      level: "high",
      build: async () => {
        const { bytes, form } = await formUnderMatrixPdf(1, "q 500 0 0 500 50 150 cm /Fm1 Do Q");
        return { bytes, ref: form, places: 1 };
      },
    },
  ];
  for (const { name, level, build } of CASES) {
    test(name, async () => {
      const { bytes: input, ref, places } = await build();
      const moved = await pixelsMovedByRounding(input, ref, places);
      assert.ok(moved > 1000, `rounding would move only ${moved} pixels`);
      const { bytes, forms, pages } = await recompressAll(input, level);
      assert.equal(forms.precisionReduced + pages.precisionReduced, 0);
      assert.ok(forms.replaced + pages.replaced >= 1);
      assert.deepEqual(drawingNumbers(await streamText(bytes, ref)), drawingNumbers(await streamText(input, ref)));
      assert.deepEqual(renderedPixelDifferences(input, bytes), [0]);
      assertQpdfCheckPasses(bytes);
      assert.deepEqual(await streamsGrown(input, bytes), []);
    });
  }

  test("the same form under an identity /Matrix, drawn with a translation, is rounded to 1 place at level high", async () => {
    const { bytes: input, form } = await formUnderMatrixPdf(1);
    const { bytes, forms } = await recompressAll(input, "high");
    assert.equal(forms.precisionReduced, 1);
    const fractions = drawingNumbers(await streamText(bytes, form)).map((value) => Math.round(value * 10) - value * 10);
    assert.ok(
      fractions.every((rest) => Math.abs(rest) < 1e-9),
      "every coordinate has at most one decimal",
    );
    const written = (await PDFDocument.load(bytes)).context.lookup(form) as PDFRawStream;
    assert.ok(written.dict.has(PDFName.of("BBox")) && written.dict.has(PDFName.of("Matrix")));
    assertQpdfCheckPasses(bytes);
  });
});

describe("streams that are left, and forms that fail", () => {
  const LEFT: [string, Record<string, unknown>, string][] = [
    ["an ASCIIHex page stream", { Filter: "ASCIIHexDecode" }, "42 54 20 45 54>"],
    ["a two-filter page stream", { Filter: ["ASCIIHexDecode", "ASCIIHexDecode"] }, "3432203534>"],
    ["an image-typed page stream", { Subtype: "Image" }, "q Q q Q q Q q Q q Q q Q q Q q Q q Q q Q q Q"],
  ];
  for (const [name, dict, contents] of LEFT) {
    test(`${name} is left`, async () => {
      const pdfDoc = await PDFDocument.create();
      const page = pdfDoc.addPage();
      const stream = pdfDoc.context.stream(contents, dict as never);
      const ref = pdfDoc.context.register(stream);
      page.node.set(PDFName.of("Contents"), ref);
      const [target] = collectPageContentStreamRefs(pdfDoc);
      assert.deepEqual(recompressPageContentStream(pdfDoc, target, "max"), {
        replaced: false,
        canonicalized: false,
        precisionReduced: false,
      });
      assert.equal(pdfDoc.context.lookup(ref), stream);
    });
  }

  test("a form whose Flate data is corrupt fails with the decoder's error", async () => {
    const pdfDoc = await PDFDocument.create();
    pdfDoc.addPage();
    const ref = pdfDoc.context.register(
      pdfDoc.context.stream(new Uint8Array([0x78, 0x9c, 0xff, 0xff, 0x00, 0x13]), {
        Type: "XObject",
        Subtype: "Form",
        BBox: [0, 0, 1, 1],
        Filter: "FlateDecode",
      } as never),
    );
    assert.throws(() => recompressFormXObjectStream(pdfDoc, ref, "medium"), /flate/i);
  });
});
