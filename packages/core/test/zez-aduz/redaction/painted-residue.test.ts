// No residue through what a redacted page paints besides its own streams:
// tiling patterns and soft masks that hold text (also through patterns and
// soft masks nested inside them) refuse the page with a sentence, a shading
// pattern is not content and is kept, and a widget under a box leaves with
// its appearance and value. Every redacted output is walked from the page
// (every reachable object, streams decoded, strings read) for the words.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  PDFDict,
  PDFDocument,
  PDFName,
  PDFRawStream,
  PDFRef,
  PDFString,
} from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses } from "../support";
import { pdftotextPage } from "../text/text-fixtures";
import { inflatedFile } from "../rewrite/rewrite-fixtures";
import { fileHolds, reachableText, redact } from "./driver-fixtures";

const SECRET = "Hidden words";
const TEXT = `BT /F1 12 Tf 5 5 Td (${SECRET}) Tj ET`;
const PATHS = "0 0 50 10 re f";
const BOX = [{ page: 1, boxes: [{ x: 0, y: 0, width: 200, height: 50 }] }];

interface Painted {
  content: string;
  /** Named tiling patterns: their content and the patterns and soft masks their own resources list. */
  patterns?: Record<string, { content: string; uses?: string[] }>;
  /** Named soft-mask states: their group's content and what its resources list. */
  masks?: Record<string, { content: string; uses?: string[] }>;
  shading?: boolean;
  widget?: boolean;
  /** What of the widget's appearance the page's own XObject resources list too. */
  listed?: "appearance" | "inner form";
}

async function paintedPdf(spec: Painted): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  const { context } = pdfDoc;
  const font = context.register(context.obj({ Type: "Font", Subtype: "Type1", BaseFont: "Helvetica" }));
  const patternRefs = new Map<string, PDFRef>();
  const maskStates = new Map<string, PDFDict>();
  for (const name of Object.keys(spec.patterns ?? {})) patternRefs.set(name, context.nextRef());
  const resourcesFor = (uses: string[] = []) => {
    const patterns = Object.fromEntries(uses.filter((u) => patternRefs.has(u)).map((u) => [u, patternRefs.get(u)]));
    const states = Object.fromEntries(uses.filter((u) => maskStates.has(u)).map((u) => [u, maskStates.get(u)]));
    return context.obj({ Font: { F1: font }, Pattern: patterns, ExtGState: states } as never) as unknown as PDFDict;
  };
  for (const [name, mask] of Object.entries(spec.masks ?? {})) {
    const group = context.register(
      context.flateStream(mask.content, {
        Type: "XObject",
        Subtype: "Form",
        BBox: [0, 0, 500, 500],
        Group: { S: "Transparency", CS: "DeviceGray" },
      }),
    );
    maskStates.set(name, context.obj({ Type: "ExtGState", SMask: { Type: "Mask", S: "Luminosity", G: group } }));
    (context.lookup(group) as PDFRawStream).dict.set(PDFName.of("Resources"), resourcesFor(mask.uses));
  }
  for (const [name, pattern] of Object.entries(spec.patterns ?? {})) {
    const stream = context.flateStream(pattern.content, {
      Type: "Pattern",
      PatternType: 1,
      PaintType: 1,
      TilingType: 1,
      BBox: [0, 0, 100, 20],
      XStep: 100,
      YStep: 20,
    });
    stream.dict.set(PDFName.of("Resources"), resourcesFor(pattern.uses));
    context.assign(patternRefs.get(name)!, stream);
  }
  const page = pdfDoc.addPage([500, 500]);
  page.node.set(PDFName.of("Contents"), context.register(context.flateStream(spec.content)));
  const resources = resourcesFor([...patternRefs.keys(), ...maskStates.keys()]);
  if (spec.shading) {
    const shading = { ShadingType: 2, ColorSpace: "DeviceRGB", Coords: [0, 0, 500, 0], Function: {} };
    const fn = { FunctionType: 2, Domain: [0, 1], C0: [1, 0, 0], C1: [0, 0, 1], N: 1 };
    (resources.lookup(PDFName.of("Pattern"), PDFDict) as PDFDict).set(
      PDFName.of("Sh0"),
      context.obj({ PatternType: 2, Shading: { ...shading, Function: fn } } as never),
    );
  }
  page.node.set(PDFName.of("Resources"), resources);
  if (spec.widget) {
    const inner = context.register(
      context.flateStream(TEXT, {
        Type: "XObject",
        Subtype: "Form",
        BBox: [0, 0, 150, 20],
        Resources: { Font: { F1: font } },
      }),
    );
    const drawsInner = spec.listed === "inner form";
    const appearance = context.register(
      context.flateStream(drawsInner ? "/Tx BMC q /Inner Do Q EMC" : `/Tx BMC ${TEXT} EMC`, {
        Type: "XObject",
        Subtype: "Form",
        BBox: [0, 0, 150, 20],
        Resources: drawsInner ? { XObject: { Inner: inner } } : { Font: { F1: font } },
      }),
    );
    const widget = context.register(
      context.obj({
        Type: "Annot",
        Subtype: "Widget",
        FT: "Tx",
        T: PDFString.of("name"),
        V: PDFString.of(SECRET),
        Rect: [10, 10, 160, 30],
        P: page.ref,
        AP: { N: appearance },
      } as never),
    );
    page.node.set(PDFName.of("Annots"), context.obj([widget]));
    if (spec.listed) resources.set(PDFName.of("XObject"), context.obj({ Fm0: drawsInner ? inner : appearance }));
    pdfDoc.catalog.set(PDFName.of("AcroForm"), context.obj({ Fields: [widget] }));
  }
  return pdfDoc.save({ useObjectStreams: false });
}

const patternSentence = (name: string) =>
  `Page 1 is unsupported: the tiling pattern /${name} holds text or images, which zez-aduz` +
  " rectangle redaction cannot place. Flatten the page first.";
const maskSentence = (name: string) =>
  `Page 1 is unsupported: the soft mask of graphics state /${name} holds text or images, which` +
  " zez-aduz rectangle redaction cannot place. Flatten the page first.";
const PATTERN_FILL = "/Pattern cs /P1 scn 0 0 500 100 re f";
const MASKED_FILL = "q /GS1 gs 0 0 500 100 re f Q";

const refused: Array<[string, Painted, string]> = [
  [
    "a tiling pattern holding text",
    { content: PATTERN_FILL, patterns: { P1: { content: TEXT } } },
    patternSentence("P1"),
  ],
  [
    "a tiling pattern painting a nested pattern that holds text",
    {
      content: PATTERN_FILL,
      patterns: {
        P1: { content: "/Pattern cs /P2 scn 0 0 100 20 re f", uses: ["P2"] },
        P2: { content: TEXT },
      },
    },
    patternSentence("P1"),
  ],
  [
    "a soft mask whose group paints a pattern that holds text",
    {
      content: MASKED_FILL,
      patterns: { P2: { content: TEXT } },
      masks: { GS1: { content: "/Pattern cs /P2 scn 0 0 500 500 re f", uses: ["P2"] } },
    },
    maskSentence("GS1"),
  ],
  [
    "a tiling pattern whose content sets a soft mask that holds an inline image",
    {
      content: PATTERN_FILL,
      patterns: { P1: { content: `q /GS2 gs ${PATHS} Q`, uses: ["GS2"] } },
      masks: { GS2: { content: "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q" } },
    },
    patternSentence("P1"),
  ],
  [
    "a tiling pattern that paints itself",
    { content: PATTERN_FILL, patterns: { P1: { content: "/Pattern cs /P1 scn 0 0 100 20 re f", uses: ["P1"] } } },
    patternSentence("P1"),
  ],
];

for (const [name, spec, sentence] of refused) {
  test(`a boxed page painting ${name} is refused with a sentence`, async () => {
    const input = await paintedPdf(spec);
    await assert.rejects(redact(input, BOX), (error: Error) => {
      assert.equal(error.message, sentence);
      return true;
    });
  });
}

test("patterns and soft masks of paths only, nested or not, leave the page redactable", async () => {
  const input = await paintedPdf({
    content: `${PATTERN_FILL} ${MASKED_FILL} ${TEXT}`,
    patterns: { P1: { content: "/Pattern cs /P2 scn 0 0 100 20 re f", uses: ["P2"] }, P2: { content: PATHS } },
    masks: { GS1: { content: `q /GS2 gs ${PATHS} Q`, uses: ["GS2"] }, GS2: { content: PATHS } },
  });
  const result = await redact(input, BOX);
  assertQpdfCheckPasses(result.bytes);
  const pdfDoc = await PDFDocument.load(result.bytes);
  assert.doesNotMatch(reachableText(pdfDoc, pdfDoc.getPage(0).node), new RegExp(SECRET, "u"));
});

test("a shading pattern is not content: the text beside it is redacted and the shading stays", async () => {
  const input = await paintedPdf({ content: `/Pattern cs /Sh0 scn 0 0 500 100 re f ${TEXT}`, shading: true });
  const result = await redact(input, BOX);
  assertQpdfCheckPasses(result.bytes);
  assert.equal(pdftotextPage(result.bytes, 1), "");
  const pdfDoc = await PDFDocument.load(result.bytes);
  const page = pdfDoc.getPage(0).node;
  assert.doesNotMatch(reachableText(pdfDoc, page), new RegExp(SECRET, "u"));
  const patterns = page.lookup(PDFName.of("Resources"), PDFDict).lookup(PDFName.of("Pattern"), PDFDict);
  assert.ok(patterns.lookup(PDFName.of("Sh0")) instanceof PDFDict);
});

for (const listed of [undefined, "appearance", "inner form"] as const) {
  const also = listed ? `, also where the page's resources list its ${listed}` : "";
  test(`a widget under a box leaves with its appearance and its value${also}`, async () => {
    const input = await paintedPdf({
      content: "BT /F1 12 Tf 300 300 Td (Kept line) Tj ET",
      widget: true,
      listed,
    });
    const result = await redact(input, BOX);
    assertQpdfCheckPasses(result.bytes);
    assert.equal(pdftotextPage(result.bytes, 1), "Kept line");
    const pdfDoc = await PDFDocument.load(result.bytes);
    assert.doesNotMatch(reachableText(pdfDoc, pdfDoc.getPage(0).node), new RegExp(SECRET, "u"));
    assert.equal(fileHolds(inflatedFile(result.bytes), SECRET), false);
  });
}
