// A layout-keeping replacement the rewrite cannot plan never fails the
// call: it is left as it was and reported as kept, while the other
// replacements are still made; a plain removal that cannot be planned still
// refuses (nothing requested as removed may stay). Judged by pdftotext.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { PDFDocument, PDFName } from "../../../src/zez-aduz/streams/pdf-library";
import { runTool, withTempPdf } from "../support";
import { refusalOf, rewriteInNode } from "./rewrite-fixtures";

const here = dirname(fileURLToPath(import.meta.url));
const FIXTURES = join(here, "../../../../../tests/fixtures/text-edit");

const pdftotext = (bytes: Uint8Array): string =>
  Buffer.from(
    withTempPdf(bytes, (path) => runTool("pdftotext", ["-enc", "UTF-8", path, "-"])),
    "latin1",
  ).toString("utf8");

/**
 * `file` with one more content stream on page `pageIndex` under a filter no
 * reader knows: viewers skip it and show the page's text, while the rewrite
 * cannot read that page's content to its end.
 */
async function withUnreadableStream(file: string, pageIndex: number): Promise<Uint8Array> {
  const doc = await PDFDocument.load(readFileSync(join(FIXTURES, file)));
  const page = doc.getPage(pageIndex);
  const extra = doc.context.register(doc.context.stream("q Q", { Filter: "UnknownDecode" }));
  page.node.set(PDFName.of("Contents"), doc.context.obj([page.node.get(PDFName.of("Contents")), extra]));
  return doc.save({ useObjectStreams: false });
}

test("a replacement on a page the rewrite cannot read is kept as it was, and the call succeeds", async () => {
  const input = await withUnreadableStream("german-cff.pdf", 0);
  const before = pdftotext(input);
  assert.match(before, /Mappe ist weiß/u);
  const result = await rewriteInNode(input, [{ text: "weiß", replacement: "grün", occurrence: 1, keepLayout: true }]);
  assert.equal(result.replacementFallbacks?.length, 1);
  const [kept] = result.replacementFallbacks ?? [];
  assert.equal(kept.kept, true);
  assert.equal(kept.matchIndex, 0);
  assert.equal(kept.pageNumber, 1);
  assert.match(kept.reason, /^Page 1 is unsupported/u);
  assert.equal(pdftotext(result.bytes), before, "the page is as it was");
  assert.ok(result.warnings.some((warning) => warning.startsWith('Page 1: "weiß" was left as it was')));
});

test("the replacements on other pages are still made, with their match indexes as requested", async () => {
  const doc = await PDFDocument.load(await withUnreadableStream("german-cff.pdf", 0));
  const [copy] = await doc.copyPages(await PDFDocument.load(readFileSync(join(FIXTURES, "german-cff.pdf"))), [0]);
  doc.addPage(copy);
  const input = await doc.save({ useObjectStreams: false });
  const result = await rewriteInNode(input, [
    { text: "weiß", replacement: "grün", occurrence: 1, keepLayout: true },
    { text: "weiß", replacement: "grün", occurrence: 2, keepLayout: true },
  ]);
  assert.deepEqual(
    result.replacementFallbacks?.map((fallback) => [fallback.matchIndex, fallback.kept === true, fallback.pageNumber]),
    [[0, true, 1]],
  );
  const [first, second] = pdftotext(result.bytes).split("\f");
  assert.match(first, /Mappe ist weiß,/u, "page 1 as it was");
  assert.match(second, /Mappe ist grün,/u, "page 2 replaced in place");
});

test("a removal on a page the rewrite cannot read still refuses the call", async () => {
  const input = await withUnreadableStream("german-cff.pdf", 0);
  const refusal = await refusalOf(input, [
    { text: "weiß", replacement: "grün", occurrence: 1, keepLayout: true },
    { text: "Maße", replacement: "", occurrence: 1 },
  ]);
  assert.match(refusal, /^Page 1 is unsupported/u);
});
