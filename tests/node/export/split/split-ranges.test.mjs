// Split ranges and names: the typed ranges against a page count, the
// messages the dialog shows for them, the labels and names of the parts,
// the runs of each split type, and the archive's entry names.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  applySplitNamePattern,
  buildSplits,
  describeSplitRangeProblem,
  formatSplitRangeLabel,
  getDefaultSplitFilename,
  parseSplitInterval,
  parseSplitRangeSpec,
  safeEntryName,
  splitArchiveName,
  uniqueEntryNames,
} from "../../../../public/js/export/split/split-ranges.js";

describe("page ranges", () => {
  const cases = [
    // [text, total, ranges, invalid, message]
    ["1-3, 5", 4, [[1, 3]], ["5"], "Invalid page range: 5. This document has 4 pages; use ranges like 1-3, 5."],
    ["3-1", 5, [], ["3-1"], "Invalid page range: 3-1. This document has 5 pages; use ranges like 1-3, 5."],
    ["2-2", 5, [[2, 2]], [], ""],
    ["abc, 2", 4, [[2, 2]], ["abc"], "Invalid page range: abc. This document has 4 pages; use ranges like 1-3, 5."],
    ["", 4, [], [], "Enter the pages to split, e.g. 1-3, 5 (this document has 4 pages)."],
    ["  , ,", 1, [], [], "Enter the pages to split, e.g. 1-3, 5 (this document has 1 page)."],
    [
      "1 - 3,3,  2-4 ,1-3",
      4,
      [
        [1, 3],
        [3, 3],
        [2, 4],
        [1, 3],
      ],
      [],
      "",
    ],
    [
      "0, 1-0, -2, 2.5, 1-2-3, 7",
      1,
      [],
      ["0", "1-0", "-2", "2.5", "1-2-3", "7"],
      "Invalid page range: 0, 1-0, -2, 2.5, 1-2-3, 7. This document has 1 page; use ranges like 1-3, 5.",
    ],
    [
      "1 -  1, 10",
      10,
      [
        [1, 1],
        [10, 10],
      ],
      [],
      "",
    ],
    ["1 2", 10, [], ["1 2"], "Invalid page range: 1 2. This document has 10 pages; use ranges like 1-3, 5."],
  ];
  for (const [text, total, ranges, invalid, message] of cases) {
    test(`"${text}" on ${total} page(s)`, () => {
      const parsed = parseSplitRangeSpec(text, total);
      assert.deepEqual(
        parsed.ranges,
        ranges.map(([start, end]) => ({ start, end })),
      );
      assert.deepEqual(parsed.invalid, invalid);
      assert.equal(describeSplitRangeProblem(parsed, total), message);
    });
  }
});

describe("labels and names", () => {
  test("a single page is its number, a run joins start and end", () => {
    assert.equal(formatSplitRangeLabel(7, 7), "7");
    assert.equal(formatSplitRangeLabel(1, 3), "1-3");
  });
  test("the default name drops a final .pdf in any case, else uses document", () => {
    assert.equal(getDefaultSplitFilename("1-3", "report.pdf"), "report_p1-3.pdf");
    assert.equal(getDefaultSplitFilename("2", "Report.PDF"), "Report_p2.pdf");
    assert.equal(getDefaultSplitFilename("2", "my.pdf.notes"), "my.pdf.notes_p2.pdf");
    assert.equal(getDefaultSplitFilename("4", ""), "document_p4.pdf");
    assert.equal(getDefaultSplitFilename("4", null), "document_p4.pdf");
    assert.equal(splitArchiveName("a.pdf"), "a_split.zip");
    assert.equal(splitArchiveName(undefined), "document_split.zip");
  });
  test("a pattern replaces every placeholder and adds .pdf only when missing", () => {
    assert.equal(applySplitNamePattern("{{page}}-{{range}}-{{page}}", 4, "4-6"), "4-4-6-4.pdf");
    assert.equal(applySplitNamePattern("part {{range}}.PDF", 1, "1"), "part 1.PDF");
    assert.equal(applySplitNamePattern("fixed", 2, "2-3"), "fixed.pdf");
  });
  test("the interval field: whole numbers of at least 1, else 2", () => {
    for (const [value, expected] of [
      ["3", 3],
      ["", 2],
      ["0", 2],
      ["abc", 2],
      ["-4", 2],
      ["5.7", 5],
      [" 7", 7],
      [1, 1],
    ]) {
      assert.equal(parseSplitInterval(value), expected, `interval field "${value}"`);
    }
  });
});

const summary = (splits) => splits.map(({ name, pages }) => [name, pages.join(",")]);

describe("splits of each type", () => {
  const pattern = getDefaultSplitFilename("{{range}}", "a.pdf");
  test("interval 3 on ten pages gives 1-3, 4-6, 7-9 and 10", () => {
    assert.deepEqual(summary(buildSplits("interval", 10, { interval: 3, pattern })), [
      ["a_p1-3.pdf", "0,1,2"],
      ["a_p4-6.pdf", "3,4,5"],
      ["a_p7-9.pdf", "6,7,8"],
      ["a_p10.pdf", "9"],
    ]);
  });
  test("single pages name each page by its number", () => {
    assert.deepEqual(summary(buildSplits("single", 3, { pattern })), [
      ["a_p1.pdf", "0"],
      ["a_p2.pdf", "1"],
      ["a_p3.pdf", "2"],
    ]);
  });
  test("ranges keep their typed order and skip the invalid parts", () => {
    assert.deepEqual(summary(buildSplits("range", 5, { rangeStr: "4-5, x, 1-2", pattern })), [
      ["a_p4-5.pdf", "3,4"],
      ["a_p1-2.pdf", "0,1"],
    ]);
  });
  test("a page pattern repeats names for ranges that start on the same page", () => {
    assert.deepEqual(
      buildSplits("range", 5, { rangeStr: "1-3, 1-5", pattern: "cut-{{page}}" }).map((split) => split.name),
      ["cut-1.pdf", "cut-1.pdf"],
    );
  });
  test("an interval below 1 or not whole, and an unknown type, are refused", () => {
    for (const interval of [0, -1, 1.5, NaN, "3"]) {
      assert.throws(() => buildSplits("interval", 4, { interval }), /whole number of at least 1/);
    }
    assert.throws(() => buildSplits("pages", 4), /Unknown split type "pages"/);
  });
});

describe("archive entry names", () => {
  test("repeated names get (2), (3) before .pdf, in order", () => {
    assert.deepEqual(uniqueEntryNames(["cut-1.pdf", "cut-1.pdf", "CUT-1.pdf", "other.pdf", "cut-1.pdf"]), [
      "cut-1.pdf",
      "cut-1 (2).pdf",
      "CUT-1 (3).pdf",
      "other.pdf",
      "cut-1 (4).pdf",
    ]);
  });
  test("a name taken by a made-unique one is itself made unique", () => {
    assert.deepEqual(uniqueEntryNames(["x.pdf", "x.pdf", "x (2).pdf"]), ["x.pdf", "x (2).pdf", "x (2) (2).pdf"]);
  });
  test("each name is one file-name component", () => {
    assert.equal(safeEntryName("../../etc/passwd.pdf"), ".._.._etc_passwd.pdf");
    assert.equal(safeEntryName("a\\b/c\u0000.pdf"), "a_b_c_.pdf");
    assert.equal(safeEntryName(".."), "_");
    assert.equal(safeEntryName(""), "_");
    for (const name of uniqueEntryNames(["/abs.pdf", "dir/x.pdf", "dir\\x.pdf"])) {
      assert.ok(!/[/\\]/.test(name), `${name} holds a separator`);
    }
  });
});
