import assert from "node:assert/strict";
import { test } from "node:test";
import type { PdfJsDocumentOpener } from "../../../src/zez-aduz/document/pdfjs-opener";
import { buildPageTextFromSourceItems } from "../../../src/zez-aduz/text/page-text";
import { collectSourceTextItems, sourceItemsOfPage } from "../../../src/zez-aduz/text/source-text-items";
import { buildTextPdf, openInNode, pdftotextPage, textLine } from "./text-fixtures";

const collapse = (text: string) => text.replace(/\s+/gu, " ").trim();

test("the items of every page spell what pdftotext reads, placed in one document text", async () => {
  const bytes = await buildTextPdf([
    {
      contents:
        textLine(72, 700, "Invoice 2026") +
        "BT /F1 12 Tf 72 680 Td [(To) 80 (tal) -700 (due)] TJ ET\n" +
        textLine(72, 660, "Pay by Friday"),
    },
    { contents: [textLine(72, 700, "Second page"), textLine(300, 700, "right column", 10)] },
  ]);
  const items = await collectSourceTextItems(bytes, openInNode);
  for (const page of [1, 2]) {
    assert.equal(collapse(buildPageTextFromSourceItems(sourceItemsOfPage(items, page))), pdftotextPage(bytes, page));
  }
  // Offsets run through the pages; lines and pages are joined by one counted space.
  items.forEach((item, index) => {
    assert.equal(item.end - item.start, item.text.length);
    if (index > 0) assert.ok(item.start - items[index - 1].end <= 1);
  });
  const second = items.find((item) => item.text === "Second page");
  assert.ok(second);
  assert.equal(second.start, items[items.indexOf(second) - 1].end + 1);
  assert.deepEqual(
    [second.page, second.x, second.y, second.fontSize, second.directionX, second.directionY],
    [2, 72, 700, 12, 1, 0],
  );
  assert.ok(Math.abs(second.endX - (72 + second.width)) < 1e-9);
  assert.ok(second.fontFamily && second.fontName);
});

test("the pdf.js document is destroyed after reading, also when reading fails", async () => {
  const destroyed: string[] = [];
  const tracking =
    (label: string): PdfJsDocumentOpener =>
    async (data, options) => {
      const task = await openInNode(data, options);
      const destroy = task.destroy.bind(task);
      task.destroy = async () => {
        destroyed.push(label);
        await destroy();
      };
      return task;
    };
  await collectSourceTextItems(await buildTextPdf([{ contents: textLine(72, 700, "Fine") }]), tracking("good"));
  await assert.rejects(collectSourceTextItems(new TextEncoder().encode("not a pdf at all"), tracking("bad")));
  assert.deepEqual(destroyed, ["good", "bad"]);
});
