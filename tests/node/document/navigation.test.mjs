// Links, named destinations and bookmarks of a pdflatex (hyperref) file
// through page deletion, split and merge, judged by qpdf's JSON and by
// mutool's outline: every GoTo link, name and bookmark of the output leads
// to a page of the output; what led to a removed page is gone; a bookmark
// whose page is gone keeps its title while its children stay.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { rebuildPagesInOrder } from "../../../public/js/export/page-rebuild.js";
import { saveWithoutUnreachableObjects } from "../../../public/js/export/prune.js";
import { buildSplitParts } from "../../../public/js/export/split/split-parts.js";
import { buildSplits } from "../../../public/js/export/split/split-ranges.js";
import { appendPdfPages, bookmarkGroupTitle } from "../../../public/js/document/merge.js";
import { PDFLib, pageTexts, qpdfCheck, writeScratch } from "../export/support.mjs";
import { mutoolOutline, navigationReport, outlineShape, pageObjectCount } from "./navigation-judge.mjs";

const FIXTURE = join(dirname(fileURLToPath(import.meta.url)), "../../fixtures/navigation/hyperref-toc.pdf");
const fixtureBytes = () => readFileSync(FIXTURE);

// Page 1 the contents, 2 Alpha, 3 Alpha detail, 4 Beta, 5 Gamma, 6 Delta.
const SOURCE_OUTLINE = ["Alpha@2", "  Alpha detail@3", "Beta@4", "Gamma@5", "Delta@6"];

function assertEverythingLeadsToAPage(report, label) {
  for (const link of report.links) assert.ok(link.target, `${label}: a link on page ${link.page} leads nowhere`);
  for (const [name, target] of report.names) assert.ok(target, `${label}: destination ${name} leads nowhere`);
  const check = (items) => {
    for (const item of items) {
      if (item.hasAction) assert.ok(item.target, `${label}: bookmark ${item.title} leads nowhere`);
      check(item.kids);
    }
  };
  check(report.outline);
}

function assertMutoolAgrees(path, report, label) {
  const shape = mutoolOutline(path).map((item) => `${"  ".repeat(item.depth)}${item.title}@${item.page ?? "-"}`);
  assert.deepEqual(shape, outlineShape(report.outline), `${label}: mutool's outline`);
}

const linkTargets = (report) => report.links.map((link) => `${link.page}->${link.target}`);

describe("the source as produced by pdflatex", () => {
  test("links to named destinations and bookmarks, each to its page", () => {
    const path = writeScratch(fixtureBytes());
    const report = navigationReport(path);
    assert.deepEqual(outlineShape(report.outline), SOURCE_OUTLINE);
    assert.deepEqual(linkTargets(report), [
      "1->2",
      "1->3",
      "1->4",
      "1->5",
      "1->6",
      "2->5",
      "2->5",
      "4->2",
      "5->6",
      "6->4",
    ]);
    assertEverythingLeadsToAPage(report, "source");
  });
});

describe("page deletion and reordering in the export", () => {
  async function exported(order) {
    const pdfDoc = await PDFLib.PDFDocument.load(fixtureBytes(), { updateMetadata: false });
    rebuildPagesInOrder(pdfDoc, order, { blankPageSize: () => null, PDFLib });
    const path = writeScratch(await saveWithoutUnreachableObjects(pdfDoc, { updateFieldAppearances: false, PDFLib }));
    assert.equal(qpdfCheck(path).status, 0);
    return { path, report: navigationReport(path) };
  }

  test("a deleted section's links, name and bookmark are gone; the rest lead to their pages", async () => {
    const { path, report } = await exported([1, 2, 3, 5, 6]);
    assert.deepEqual(outlineShape(report.outline), ["Alpha@2", "  Alpha detail@3", "Gamma@4", "Delta@5"]);
    // The contents' link to Beta and Delta's link back to it are dropped.
    assert.deepEqual(linkTargets(report), ["1->2", "1->3", "1->4", "1->5", "2->4", "2->4", "4->5"]);
    assert.equal(report.names.has("section.2"), false);
    assert.equal(report.names.get("section.3"), 4);
    assertEverythingLeadsToAPage(report, "deleted Beta");
    assertMutoolAgrees(path, report, "deleted Beta");
  });

  test("a bookmark whose page is deleted keeps its title without an action while its child stays", async () => {
    const { path, report } = await exported([1, 3, 4, 5, 6]);
    assert.deepEqual(outlineShape(report.outline), ["Alpha@-", "  Alpha detail@2", "Beta@3", "Gamma@4", "Delta@5"]);
    assert.equal(report.outline[0].hasAction, false);
    assertEverythingLeadsToAPage(report, "deleted Alpha");
    assertMutoolAgrees(path, report, "deleted Alpha");
  });

  test("reordered pages: every link and bookmark follows its page", async () => {
    const { report } = await exported([6, 5, 4, 3, 2, 1]);
    assert.deepEqual(outlineShape(report.outline), ["Alpha@5", "  Alpha detail@4", "Beta@3", "Gamma@2", "Delta@1"]);
    assert.deepEqual(
      linkTargets(report).sort(),
      ["6->5", "6->4", "6->3", "6->2", "6->1", "5->2", "5->2", "3->5", "2->1", "1->3"].sort(),
    );
  });
});

describe("split", async () => {
  const source = await PDFLib.PDFDocument.load(fixtureBytes());
  const splits = buildSplits("range", source.getPageCount(), { rangeStr: "1-3, 4-6", pattern: "part{{range}}" });
  const parts = await buildSplitParts(source, splits, { PDFLib });
  const paths = parts.map((part) => writeScratch(part.bytes));

  test("each part keeps the links, names and bookmarks that lead inside it", () => {
    const [first, second] = paths.map((path) => navigationReport(path));
    assert.deepEqual(outlineShape(first.outline), ["Alpha@2", "  Alpha detail@3"]);
    assert.deepEqual(linkTargets(first), ["1->2", "1->3"]);
    assert.deepEqual(outlineShape(second.outline), ["Beta@1", "Gamma@2", "Delta@3"]);
    assert.deepEqual(linkTargets(second), ["2->3", "3->1"]);
    assert.deepEqual([...second.names.keys()].sort(), [
      "page.4",
      "page.5",
      "page.6",
      "section.2",
      "section.3",
      "section.4",
    ]);
    paths.forEach((path, index) => {
      assert.equal(qpdfCheck(path).status, 0);
      assertEverythingLeadsToAPage(index === 0 ? first : second, `part ${index + 1}`);
      assertMutoolAgrees(path, index === 0 ? first : second, `part ${index + 1}`);
    });
  });

  test("a part holds only its own pages: links no longer drag other pages' content along", () => {
    assert.deepEqual(
      pageTexts(paths[0], 3).map((text) => /Alpha|Contents/.test(text)),
      [true, true, true],
    );
    assert.deepEqual(paths.map(pageObjectCount), [3, 3]);
  });
});

describe("merge", async () => {
  const merged = await PDFLib.PDFDocument.create();
  for (const name of ["first.pdf", "second.pdf"]) {
    const source = await PDFLib.PDFDocument.load(fixtureBytes());
    await appendPdfPages(merged, { pdfDoc: source }, { title: bookmarkGroupTitle(name), PDFLib });
  }
  const path = writeScratch(await merged.save({ useObjectStreams: false }));
  const report = navigationReport(path);

  test("each file's bookmarks under a top-level bookmark named after it, leading to its own pages", () => {
    assert.deepEqual(outlineShape(report.outline), [
      "first@1",
      ...SOURCE_OUTLINE.map((line) => `  ${line}`),
      "second@7",
      ...SOURCE_OUTLINE.map((line) => `  ${line.replace(/@(\d+)/, (_, page) => `@${Number(page) + 6}`)}`),
    ]);
    assertMutoolAgrees(path, report, "merge");
  });

  test("the links of each file lead to that file's pages; the names of the first file are kept", () => {
    const own = ["1->2", "1->3", "1->4", "1->5", "1->6", "2->5", "2->5", "4->2", "5->6", "6->4"];
    const shifted = own.map((link) => link.replace(/\d+/g, (page) => String(Number(page) + 6)));
    assert.deepEqual(linkTargets(report), [...own, ...shifted]);
    assert.equal(report.names.get("section.1"), 2);
    assertEverythingLeadsToAPage(report, "merge");
    assert.equal(qpdfCheck(path).status, 0);
  });

  test("the group title is the file name without its .pdf ending", () => {
    assert.equal(bookmarkGroupTitle("Report.PDF"), "Report");
    assert.equal(bookmarkGroupTitle("notes.v2.pdf"), "notes.v2");
    assert.equal(bookmarkGroupTitle(""), "document");
  });
});
