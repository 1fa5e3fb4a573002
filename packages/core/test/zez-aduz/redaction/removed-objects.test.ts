import assert from "node:assert/strict";
import { test } from "node:test";
import { PDFDict, PDFDocument, PDFName, type PDFRef, type PDFStream } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses } from "../support";
import { inflatedFile } from "../rewrite/rewrite-fixtures";
import { buildTextPdf, pdftotextPage, textLine } from "../text/text-fixtures";
import { fileHolds, PDFHexString, redact } from "./driver-fixtures";
import type { RectRedaction } from "../../../src/zez-aduz/redaction/support-plan";
import { flateImage, imagePdf, patternSamples } from "./image-fixtures";

// "Secret" at 12 pt from x 72 on the line at y 700.
const SECRET_BOX: RectRedaction = { page: 1, boxes: [{ x: 70, y: 695, width: 40, height: 20 }] };
const text = (value: string) => PDFHexString.fromText(value);

test("a redacted page loses its /Thumb and /PieceInfo; a page without boxes keeps its own", async () => {
  const pdfDoc = await PDFDocument.load(
    await buildTextPdf([
      { contents: textLine(72, 700, "Secret words") },
      { contents: textLine(72, 700, "Other page") },
    ]),
  );
  const { context } = pdfDoc;
  pdfDoc.getPages().forEach((page, index) => {
    const thumbnail = context.register(
      context.stream(`SecretThumbnail${index + 1}`, {
        Width: 17,
        Height: 1,
        ColorSpace: "DeviceGray",
        BitsPerComponent: 8,
      }),
    );
    page.node.set(PDFName.of("Thumb"), thumbnail);
    page.node.set(PDFName.of("PieceInfo"), context.obj({ Editor: { Private: text(`SecretPiece${index + 1}`) } }));
  });
  const result = await redact(await pdfDoc.save({ useObjectStreams: false }), [SECRET_BOX]);
  const inflated = inflatedFile(result.bytes);
  assert.deepEqual(
    ["SecretThumbnail1", "SecretPiece1", "SecretThumbnail2", "SecretPiece2"].map((secret) =>
      fileHolds(inflated, secret),
    ),
    [false, false, true, true],
  );
  assert.equal(pdftotextPage(result.bytes, 1), "words");
  assertQpdfCheckPasses(result.bytes);
});

test("a form's clone leaves its /PieceInfo and /Alternates behind; the original drawn on another page keeps them", async () => {
  const pdfDoc = await PDFDocument.load(
    await buildTextPdf([{ contents: "/Footer Do\n" }, { contents: "/Footer Do\n" }], {
      Footer: { content: "BT /F1 12 Tf 72 700 Td (Secret footer) Tj ET" },
    }),
  );
  const { context } = pdfDoc;
  const xObjects = pdfDoc
    .getPage(0)
    .node.lookup(PDFName.of("Resources"), PDFDict)
    .lookup(PDFName.of("XObject"), PDFDict);
  const footer = context.lookup(xObjects.get(PDFName.of("Footer")) as PDFRef) as PDFStream;
  const alternate = context.register(
    context.stream("SecretAlternate", {
      Type: "XObject",
      Subtype: "Image",
      Width: 15,
      Height: 1,
      ColorSpace: "DeviceGray",
      BitsPerComponent: 8,
    }),
  );
  footer.dict.set(PDFName.of("PieceInfo"), context.obj({ Editor: { Private: text("SecretPrivate") } }));
  footer.dict.set(PDFName.of("Alternates"), context.obj([{ Image: alternate }]));
  const input = await pdfDoc.save({ useObjectStreams: false });

  const onlyFirst = inflatedFile((await redact(input, [SECRET_BOX])).bytes);
  assert.ok(
    fileHolds(onlyFirst, "SecretPrivate") && fileHolds(onlyFirst, "SecretAlternate"),
    "page 2 still draws the original",
  );
  const both = await redact(input, [SECRET_BOX, { ...SECRET_BOX, page: 2 }]);
  const inflated = inflatedFile(both.bytes);
  assert.equal(
    fileHolds(inflated, "SecretPrivate") || fileHolds(inflated, "SecretAlternate") || fileHolds(inflated, "Secret"),
    false,
  );
  assert.deepEqual([pdftotextPage(both.bytes, 1), pdftotextPage(both.bytes, 2)], ["footer", "footer"]);
  assertQpdfCheckPasses(both.bytes);
});

test("a blanked image's new stream leaves the old one's /Alternates behind, and with it the alternate pixels", async () => {
  const alternatePixels = "SecretAlternatePixels";
  const image = flateImage(patternSamples(40, 30, 3), 40, 30, "DeviceRGB");
  const input = await imagePdf(
    {
      ...image,
      dict: (context) => ({
        ...(image.dict as Record<string, unknown>),
        Alternates: [
          {
            Image: context.register(
              context.stream(alternatePixels, {
                Type: "XObject",
                Subtype: "Image",
                Width: alternatePixels.length,
                Height: 1,
                ColorSpace: "DeviceGray",
                BitsPerComponent: 8,
              }),
            ),
          },
        ],
      }),
    },
    [[100, 0, 0, 75, 50, 50]],
  );
  assert.ok(fileHolds(inflatedFile(input), alternatePixels));
  const result = await redact(input, [{ page: 1, boxes: [{ x: 50, y: 87.5, width: 25, height: 37.5 }] }]);
  assert.equal(fileHolds(inflatedFile(result.bytes), alternatePixels), false);
  assertQpdfCheckPasses(result.bytes);
});
