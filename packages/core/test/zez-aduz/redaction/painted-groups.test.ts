import assert from "node:assert/strict";
import { test } from "node:test";
import { buildRectRedactionSupportPlan } from "../../../src/zez-aduz/redaction/support-plan";
import { PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { runTool, withTempPdf } from "../support";

/** A page painting a tiling pattern /P1 and a soft-mask state /GS1 with the given contents, and its bytes. */
async function paintedPage(content: string, patternContent: string, maskContent: string) {
  const source = await PDFDocument.create();
  const { context } = source;
  const font = context.register(context.obj({ Type: "Font", Subtype: "Type1", BaseFont: "Helvetica" }));
  const innerResources = { Font: { F1: font } };
  const pattern = context.register(
    context.flateStream(patternContent, {
      Type: "Pattern",
      PatternType: 1,
      PaintType: 1,
      TilingType: 1,
      BBox: [0, 0, 100, 20],
      XStep: 100,
      YStep: 20,
      Resources: innerResources,
    }),
  );
  const group = context.register(
    context.flateStream(maskContent, {
      Type: "XObject",
      Subtype: "Form",
      BBox: [0, 0, 500, 500],
      Group: { S: "Transparency", CS: "DeviceGray" },
      Resources: innerResources,
    }),
  );
  const page = source.addPage([500, 500]);
  page.node.set(PDFName.of("Contents"), context.register(context.flateStream(content)));
  page.node.set(
    PDFName.of("Resources"),
    context.obj({
      Font: { F1: font },
      Pattern: { P1: pattern },
      ExtGState: { GS1: { Type: "ExtGState", SMask: { Type: "Mask", S: "Luminosity", G: group } } },
    }),
  );
  const bytes = await source.save({ useObjectStreams: false });
  return { bytes, pdfDoc: await PDFDocument.load(bytes) };
}

const TEXT = "BT /F1 12 Tf 5 5 Td (Pattern secret) Tj ET";
const PATHS = "0 0 50 10 re f";
const PATTERN_FILL = "/Pattern cs /P1 scn 0 0 500 100 re f";
const MASKED_FILL = "q /GS1 gs 0 0 500 100 re f Q";

async function reasonsFor(content: string, patternContent: string, maskContent: string) {
  const { pdfDoc, bytes } = await paintedPage(content, patternContent, maskContent);
  const plan = await buildRectRedactionSupportPlan(
    pdfDoc,
    bytes,
    [{ page: 1, boxes: [{ x: 0, y: 0, width: 200, height: 50 }] }],
    () => {
      throw new Error("no text items are read");
    },
  );
  return { reasons: plan.reasons, bytes };
}

test("a boxed page painting a tiling pattern or soft mask that holds text is refused, one of paths is not", async () => {
  const pattern = await reasonsFor(PATTERN_FILL, TEXT, PATHS);
  assert.deepEqual(pattern.reasons, [
    "Page 1 is unsupported: the tiling pattern /P1 holds text or images, which zez-aduz" +
      " rectangle redaction cannot place. Flatten the page first.",
  ]);
  // The text painted by the pattern is real text that an extractor finds.
  assert.match(
    withTempPdf(pattern.bytes, (path) => runTool("mutool", ["draw", "-F", "txt", "-o", "-", path])),
    /Pattern secret/u,
  );
  const mask = await reasonsFor(MASKED_FILL, PATHS, "q 10 0 0 10 0 0 cm /Im0 Do Q");
  assert.deepEqual(mask.reasons, [
    "Page 1 is unsupported: the soft mask of graphics state /GS1 holds text or images, which" +
      " zez-aduz rectangle redaction cannot place. Flatten the page first.",
  ]);
  assert.deepEqual((await reasonsFor(`${PATTERN_FILL} ${MASKED_FILL}`, PATHS, PATHS)).reasons, []);
  assert.deepEqual((await reasonsFor(PATHS, TEXT, TEXT)).reasons, [], "groups the page never paints are passed over");
});
