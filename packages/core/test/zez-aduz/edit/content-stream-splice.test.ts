import assert from "node:assert/strict";
import { test } from "node:test";
import { PdfEngineError } from "../../../src/zez-aduz/contracts/engine-error";
import {
  buildReplacementFlateStream,
  OVERLAPPING_REPLACEMENT_MESSAGE,
  rewriteContentStream,
  spliceContentSource,
} from "../../../src/zez-aduz/edit/content-stream-splice";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";
import { PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { decodePdfStreamBytes } from "../../../src/zez-aduz/streams/stream-filters";
import { latin1BytesToString } from "../../../src/zez-aduz/syntax/latin1";

test("replaced operations take their new text and every other byte stays, comments and odd spacing included", () => {
  const source = "q % keep me\nBT /F1 12 Tf  72 700 Td (secret) Tj\r\n(kept) Tj ET Q";
  const operations = parseContentStreamOperations(source);
  const shows = operations.flatMap((operation, index) => (operation.operator === "Tj" ? [index] : []));
  const next = rewriteContentStream(
    source,
    operations,
    new Map([
      [shows[1], "(KEPT) Tj"],
      [shows[0], "() Tj"],
    ]),
  );
  assert.equal(next, "q % keep me\nBT /F1 12 Tf  72 700 Td () Tj\r\n(KEPT) Tj ET Q");
  assert.equal(rewriteContentStream(source, operations, new Map()), source);
});

test("overlapping changes and an operation outside the list fail instead of one being skipped", () => {
  const cases: [() => string][] = [
    [
      () =>
        spliceContentSource("abcdef", [
          { start: 1, end: 4, text: "X" },
          { start: 3, end: 5, text: "Y" },
        ]),
    ],
    [() => spliceContentSource("abcdef", [{ start: 2, end: 9, text: "X" }])],
    [() => rewriteContentStream("q Q", parseContentStreamOperations("q Q"), new Map([[2, "n"]]))],
  ];
  for (const [call] of cases) {
    assert.throws(
      call,
      (error: unknown) => error instanceof PdfEngineError && error.message === OVERLAPPING_REPLACEMENT_MESSAGE,
    );
  }
  assert.equal(
    spliceContentSource("abcdef", [
      { start: 3, end: 3, text: "-" },
      { start: 0, end: 3, text: "" },
    ]),
    "-def",
  );
});

test("a replacement stream keeps the old dictionary's entries but none that describe the old encoding", async () => {
  const pdfDoc = await PDFDocument.create();
  const old = pdfDoc.context.obj({
    Type: "XObject",
    Subtype: "Form",
    BBox: [0, 0, 10, 10],
    Filter: ["ASCIIHexDecode", "FlateDecode"],
    Length: 99,
    DecodeParms: [null, { Predictor: 12, Columns: 4 }],
    DL: 40,
    F: "external.bin",
    FFilter: "LZWDecode",
    FDecodeParms: { EarlyChange: 0 },
  });
  const stream = buildReplacementFlateStream(pdfDoc.context, old, "BT (\u00e9t\u00e9) Tj ET");
  const keys = stream.dict
    .keys()
    .map((key) => key.decodeText())
    .sort();
  assert.deepEqual(keys, ["BBox", "Filter", "Subtype", "Type"]);
  assert.equal(stream.dict.get(PDFName.of("Filter")), PDFName.of("FlateDecode"));
  assert.equal(latin1BytesToString(decodePdfStreamBytes(stream)), "BT (\u00e9t\u00e9) Tj ET");
});
