// Table extraction on PDFs written with mutool create, read with pdf.js's
// legacy build: the CSV text, the rules, the line validation, transformed
// rules, tables combined over pages, ruled header bands read from the grid,
// and invalid input.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import type { OperatorCodes } from "../../src/conversions/operator-walk";
import { extractTablesWith, type PdfjsLike } from "../../src/conversions/table-extract";
import { fallbackParseTable, generateFallbackCSV } from "../../src/conversions/table-grid";
import type { TableExtractOptions } from "../../src/conversions/table-options";
import {
  HEADER,
  hline,
  pageContent,
  pdfWithPages,
  RULED_BOTTOM as BOTTOM,
  RULED_CSV as EXPECTED_CSV,
  RULED_ROWS as ROWS,
  RULED_TOP as TOP,
  RULED_UNDER_HEADER as UNDER_HEADER,
  tableWords,
  vline,
  wordBoxes,
  type Word,
} from "../../../../tests/fixtures/tables/ruled-tables.mjs";

const OPS = pdfjs.OPS as unknown as OperatorCodes;
const DOCUMENT_OPTIONS = { verbosity: 0, isEvalSupported: false };
const QUIET = { debugCell: false, onError: () => {} };

const extract = (bytes: Uint8Array, options: Partial<TableExtractOptions> = {}) =>
  extractTablesWith(
    pdfjs as unknown as PdfjsLike,
    new Blob([bytes as BlobPart], { type: "application/pdf" }),
    { ...QUIET, ...options },
    DOCUMENT_OPTIONS,
  );

// Helvetica's descender: pdftotext's word box ends this far below the baseline at 10 points.
const DESCENT_10PT = 2.07;

/** Fails unless pdftotext finds every word of `words` at its intended left edge and baseline. */
function assertWordsPlaced(bytes: Uint8Array, words: Word[], page = 1) {
  const boxes = wordBoxes(bytes).filter((box) => box.page === page);
  for (const word of words) {
    for (const [index, part] of word.text.split(" ").entries()) {
      const box = boxes.find(
        (candidate) => candidate.text === part && Math.abs(candidate.bottom + DESCENT_10PT - word.y) < 0.05,
      );
      assert.ok(box, `pdftotext finds "${part}" on the baseline ${word.y}`);
      if (index === 0) assert.ok(Math.abs(box.x - word.x) < 0.01, `"${part}" starts at ${word.x}, not ${box.x}`);
    }
  }
}

const WORDS = tableWords(ROWS, 700);

describe("a ruled three-column table", () => {
  const bytes = pdfWithPages([pageContent(WORDS, [TOP, UNDER_HEADER, BOTTOM])]);

  test("the fixture's words sit where the table expects them", () => {
    assertWordsPlaced(bytes, WORDS);
  });

  test("gives the quoted CSV block with its three rules", async () => {
    const result = await extract(bytes);
    assert.equal(result.csvData, EXPECTED_CSV);
    assert.equal(result.tablesFound, 1);
    assert.equal(result.rawData.totalPages, 1);
    assert.deepEqual(
      result.rawData.horizontalLines.map(({ start, end }) => [start[1], start[0], end[0]]),
      [
        [714, 60, 480],
        [694, 60, 480],
        [634, 60, 480],
      ],
    );
  });

  test("needs a rule between its header and last row unless validation is off", async () => {
    const onlyTop = pdfWithPages([pageContent(WORDS, [TOP])]);
    const kept = await extract(onlyTop, { enableHorizontalLineValidation: false });
    const dropped = await extract(onlyTop);
    assert.deepEqual([dropped.tablesFound, dropped.csvData], [0, ""]);
    assert.equal(kept.tablesFound, 1);
    assert.equal(kept.csvData, EXPECTED_CSV);
  });

  test("rules drawn under a translation give the identical CSV", async () => {
    const shifted = pdfWithPages([
      pageContent(WORDS, [
        "q 1 0 0 1 -40 -100 cm",
        hline(100, 520, 814),
        hline(100, 520, 794),
        hline(100, 520, 734),
        "Q",
      ]),
    ]);
    const result = await extract(shifted);
    assert.equal(result.csvData, EXPECTED_CSV);
    assert.deepEqual(
      result.rawData.horizontalLines.map(({ start }) => start),
      [
        [60, 714],
        [60, 694],
        [60, 634],
      ],
    );
  });
});

describe("tables over two pages", () => {
  const second = [HEADER, ["Washer", "40", "0.05"], ["Screw", "7", "-0.30"], ["Pin", "3", "0.02"]];
  const bytes = pdfWithPages([
    pageContent(WORDS, [TOP, UNDER_HEADER, BOTTOM]),
    pageContent(tableWords(second, 700), [TOP, UNDER_HEADER, BOTTOM]),
  ]);

  test("with the same header combine into one table holding each page's own values", async () => {
    assertWordsPlaced(bytes, tableWords(second, 700), 2);
    const result = await extract(bytes, { combineByHeaders: true });
    assert.equal(result.tablesFound, 2);
    assert.equal(
      result.csvData,
      [
        "Table 1",
        '"Item","Qty","Price"',
        '"Bolt","10","0.25"',
        '"Widget ""Pro""","2","1,250.00"',
        '"Nut","-5","0.10"',
        '"Washer","40","0.05"',
        '"Screw","7","-0.30"',
        '"Pin","3","0.02"',
        "",
        "",
      ].join("\n"),
    );
  });

  test("stay two blocks when not combined", async () => {
    const result = await extract(bytes);
    assert.deepEqual(
      result.csvData.split("\n").filter((line) => line.startsWith("Table ")),
      ["Table 1", "Table 2"],
    );
    assert.deepEqual(
      result.rawData.tables.map(({ pageNum }) => pageNum),
      [1, 2],
    );
  });
});

describe("a ruled header band with a merged cell", () => {
  // Band row "Group" over the first two columns (no rule between them) and
  // "Cost" over the third, both off the header's edges, then the header
  // line and two data rows.
  const band: Word[] = [
    { text: "Group", x: 140, y: 730 },
    { text: "Cost", x: 395, y: 730 },
  ];
  const body = tableWords([HEADER, ["Bolt", "10", "0.25"], ["Nut", "-5", "0.10"]], 710, 15);
  const grid = [
    hline(60, 480, 745),
    hline(60, 480, 725),
    hline(60, 480, 705),
    hline(60, 480, 670),
    vline(60, 670, 745),
    vline(210, 670, 725),
    vline(360, 670, 745),
    vline(480, 670, 745),
  ];
  const bytes = pdfWithPages([pageContent([...band, ...body], grid)]);

  test("the grid parser gives the band line and the header line", async () => {
    assertWordsPlaced(bytes, [...band, ...body]);
    const document = await pdfjs.getDocument({ data: bytes.slice(), ...DOCUMENT_OPTIONS }).promise;
    try {
      const page = await document.getPage(1);
      const list = await page.getOperatorList();
      const grid = await fallbackParseTable(list, page, OPS);
      assert.deepEqual([grid.width, grid.height], [3, 3]);
      assert.deepEqual(grid.merges, { "0-0": { row: 0, col: 0, width: 2, height: 1 } });
      assert.deepEqual(grid.merge_alias, { "0-1": "0-0" });
      // Every item counts, also the spaces pdf.js reports between the words
      // of a line; two lines 15 points apart in one cell are one value with
      // a line feed.
      assert.equal(grid.tables[2][0], "Bolt \nNut ");
      assert.deepEqual(generateFallbackCSV(grid, 710), [
        ["Group ", "", "Cost"],
        ["Item ", "Qty ", "Price"],
      ]);
      assert.deepEqual(generateFallbackCSV(grid, 690), [
        ["Group ", "", "Cost"],
        ["Item ", "Qty ", "Price"],
        ['"Bolt \nNut "', '"10 \n-5 "', '"0.25\n0.10"'],
      ]);
      assert.deepEqual(generateFallbackCSV(grid, 760), []);
      assert.equal(generateFallbackCSV(grid, 600), null);
    } finally {
      await document.destroy();
    }
  });

  test("fully ruled, the grid has no merges and each cell keeps its own text", async () => {
    const boxed = pdfWithPages([
      pageContent(
        [...band, ...body],
        grid.map((op) => op.replace("210 670 m 210 725 l", "210 670 m 210 745 l")),
      ),
    ]);
    const document = await pdfjs.getDocument({ data: boxed, ...DOCUMENT_OPTIONS }).promise;
    try {
      const page = await document.getPage(1);
      const parsed = await fallbackParseTable(await page.getOperatorList(), page, OPS);
      assert.deepEqual([parsed.merges, parsed.merge_alias], [{}, {}]);
      assert.deepEqual(generateFallbackCSV(parsed, 710), [
        ["Group ", "", "Cost"],
        ["Item ", "Qty ", "Price"],
      ]);
    } finally {
      await document.destroy();
    }
  });

  test("the band's grid rows replace the table's header line", async () => {
    const result = await extract(bytes);
    assert.equal(
      result.csvData,
      ["Table 1", "Group ,,Cost", "Item ,Qty ,Price", '"Bolt","10","0.25"', '"Nut","-5","0.10"', "", ""].join("\n"),
    );
  });

  test("a page whose content begins with a restore still yields the table, without grid rows", async () => {
    const restoring = pdfWithPages([`Q\n${pageContent([...band, ...body], grid)}`]);
    const document = await pdfjs.getDocument({ data: restoring.slice(), ...DOCUMENT_OPTIONS }).promise;
    try {
      const page = await document.getPage(1);
      await assert.rejects(
        fallbackParseTable(await page.getOperatorList(), page, OPS),
        /restores a graphics state it never saved/,
      );
    } finally {
      await document.destroy();
    }
    const result = await extract(restoring);
    assert.equal(result.tablesFound, 1);
    assert.equal(result.rawData.tables[0].table.fallbackRows, null);
    assert.equal(
      result.csvData,
      ["Table 1", '"Item","Qty","Price"', '"Bolt","10","0.25"', '"Nut","-5","0.10"', "", ""].join("\n"),
    );
  });
});

describe("the cell log", () => {
  test("reports merged rows by position and counts, never their text", async () => {
    // "Secret" sits 3 points under its row's baseline, so the two rows merge.
    const words = tableWords(ROWS, 700).map((word) =>
      word.text === "Bolt" ? { ...word, text: "Secret", y: 677 } : word,
    );
    const bytes = pdfWithPages([pageContent(words, [TOP, UNDER_HEADER, BOTTOM])]);
    const logged: string[] = [];
    const original = console.log;
    console.log = (...parts: unknown[]) => {
      logged.push(parts.map(String).join(" "));
    };
    let csv: string;
    try {
      csv = (await extract(bytes, { debugCell: true })).csvData;
    } finally {
      console.log = original;
    }
    assert.match(csv, /"Secret","10","0.25"/);
    assert.ok(
      logged.some((line) => line.includes("680.00")),
      `a line names the merged row: ${logged.join(" / ")}`,
    );
    assert.ok(
      logged.every((line) => !line.includes("Secret")),
      logged.join(" / "),
    );
  });
});

describe("a ruling too fine to be a header band", () => {
  test("the grid parser refuses more than 250,000 cells", async () => {
    // Rules 2.5 points apart, past the page: pdf.js still reports them.
    const lines = Array.from({ length: 502 }, (_, i) => [
      hline(50, 1400, 100 + i * 2.5),
      vline(50 + i * 2.5, 100, 1400),
    ]).flat();
    const bytes = pdfWithPages([lines.join("\n")]);
    const document = await pdfjs.getDocument({ data: bytes, ...DOCUMENT_OPTIONS }).promise;
    try {
      const page = await document.getPage(1);
      await assert.rejects(
        fallbackParseTable(await page.getOperatorList(), page, OPS),
        /more than 250000 can be read as a grid/,
      );
    } finally {
      await document.destroy();
    }
  });
});

describe("input that is not a PDF", () => {
  test("a text file rejects with the message and reaches onError", async () => {
    const errors: unknown[] = [];
    await assert.rejects(
      extractTablesWith(pdfjs as unknown as PdfjsLike, new Blob(["a,b\n1,2\n"], { type: "text/plain" }), {
        onError: (e) => errors.push(e),
      }),
      { message: "Please provide a valid PDF file." },
    );
    await assert.rejects(extractTablesWith(pdfjs as unknown as PdfjsLike, null, QUIET), {
      message: "Please provide a valid PDF file.",
    });
    assert.equal(errors.length, 1);
  });

  test("bytes that are not a PDF under a PDF type fail through onError", async () => {
    const errors: unknown[] = [];
    await assert.rejects(
      extractTablesWith(
        pdfjs as unknown as PdfjsLike,
        new Blob(["not a pdf"], { type: "application/pdf" }),
        { ...QUIET, onError: (e) => errors.push(e) },
        DOCUMENT_OPTIONS,
      ),
      /Invalid PDF|PDF/,
    );
    assert.equal(errors.length, 1);
  });
});
