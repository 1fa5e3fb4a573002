// No residue reachable from a redacted page: when a form drawn by several
// pages is cloned for one, the clone's resources list only what the clone
// draws, so the original nested form (which holds the removed words) is
// reachable only from the pages that still draw it.
import assert from "node:assert/strict";
import { test } from "node:test";
import { PDFDocument } from "../../../src/zez-aduz/streams/pdf-library";
import { assertQpdfCheckPasses } from "../support";
import { buildTextPdf, pdftotextPage } from "../text/text-fixtures";
import { reachableText, redact } from "./driver-fixtures";

test("a form drawn by two pages, its nested form redacted on one: nothing reachable from that page holds the words", async () => {
  const input = await buildTextPdf([{ contents: "/Outer Do" }, { contents: "/Outer Do" }], {
    Outer: { content: "/Inner Do", draws: ["Inner"] },
    Inner: { content: "BT /F1 12 Tf 72 700 Td (Secret plan) Tj ET BT /F1 12 Tf 72 600 Td (Public words) Tj ET" },
  });
  const result = await redact(input, [{ page: 1, boxes: [{ x: 60, y: 690, width: 200, height: 25 }] }]);
  assertQpdfCheckPasses(result.bytes);
  assert.equal(pdftotextPage(result.bytes, 1), "Public words");
  assert.equal(pdftotextPage(result.bytes, 2), "Secret plan Public words");
  const pdfDoc = await PDFDocument.load(result.bytes);
  const [first, second] = pdfDoc.getPages();
  assert.doesNotMatch(reachableText(pdfDoc, first.node), /Secret/u);
  assert.match(reachableText(pdfDoc, second.node), /Secret plan/u);
});
