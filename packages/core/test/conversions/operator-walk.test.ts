// The shared operator walk and the rule finder on operator lists that
// pdf.js itself reports for small pages written here with mutool.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, test } from "node:test";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { readPathBuffer, walkOperatorList, type OperatorCodes } from "../../src/conversions/operator-walk";
import { findHorizontalRules } from "../../src/conversions/table-rules";

const OPS = pdfjs.OPS as unknown as OperatorCodes;

// A one-page PDF (300 x 200) whose content stream is `content`, made by mutool create.
function pageWith(content: string): Uint8Array {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-walk-"));
  try {
    writeFileSync(join(folder, "page.txt"), `%%MediaBox 0 0 300 200\n${content}\n`);
    execFileSync("mutool", ["create", "-o", join(folder, "page.pdf"), join(folder, "page.txt")], { stdio: "ignore" });
    return new Uint8Array(readFileSync(join(folder, "page.pdf")));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

async function operatorList(bytes: Uint8Array) {
  const document = await pdfjs.getDocument({ data: bytes, verbosity: 0, isEvalSupported: false }).promise;
  try {
    return await (await document.getPage(1)).getOperatorList();
  } finally {
    await document.destroy();
  }
}

describe("path buffers", () => {
  test("rectangles, zero-height rectangles, lines and curves read as the table readers use them", () => {
    const M = 0,
      L = 1,
      C = 2,
      Z = 4;
    assert.deepEqual(readPathBuffer([M, 10, 20, L, 50, 20, L, 50, 30, L, 10, 30, Z]), [
      { kind: "rectangle", x: 10, y: 20, width: 40, height: 10 },
    ]);
    // A rectangle of no height arrives as move, one line, close.
    assert.deepEqual(readPathBuffer([M, 10, 20, L, 50, 20, Z]), [
      { kind: "move", x: 10, y: 20 },
      { kind: "line", x: 50, y: 20 },
      { kind: "line", x: 10, y: 20 },
    ]);
    // A curve flushes the open segment and starts a new one at its end.
    assert.deepEqual(readPathBuffer([M, 0, 0, L, 5, 0, C, 6, 1, 7, 2, 8, 3, L, 9, 3]), [
      { kind: "move", x: 0, y: 0 },
      { kind: "line", x: 5, y: 0 },
      { kind: "move", x: 8, y: 3 },
      { kind: "line", x: 9, y: 3 },
    ]);
    // An unknown command ends the reading; no buffer reads as nothing.
    assert.deepEqual(readPathBuffer([M, 1, 1, L, 2, 1, 9, 3, 3]), [
      { kind: "move", x: 1, y: 1 },
      { kind: "line", x: 2, y: 1 },
    ]);
    assert.deepEqual(readPathBuffer(null), []);
  });
});

describe("the walk and the rule finder on pdf.js operator lists", () => {
  test("rules under a translation and a scale land in page space with the line width in force", async () => {
    const list = await operatorList(
      pageWith(
        [
          "0.5 w 20 150 m 280 150 l S",
          "q 1 0 0 1 0 -50 cm 2 w 20 150 m 280 150 l S Q",
          "q 2 0 0 1 10 0 cm 10 40 100 0.5 re f Q",
          "20 10 m 280 12 l S",
        ].join("\n"),
      ),
    );
    const rules = findHorizontalRules(list, OPS, 1);
    assert.deepEqual(
      rules.map(({ start, end, width }) => [start, end, width]),
      [
        [[20, 150], [280, 150], 0.5],
        [[20, 100], [280, 100], 2],
        [[30, 40], [230, 40], 0.5],
      ],
    );
  });

  test("a restore with nothing saved gives the identity, or fails when asked to", async () => {
    const list = await operatorList(pageWith("Q 1 0 0 1 0 10 cm q Q Q 20 50 m 100 50 l S"));
    assert.deepEqual(
      findHorizontalRules(list, OPS, 3).map(({ page, start }) => [page, start]),
      [[3, [20, 50]]],
    );
    assert.throws(
      () => walkOperatorList(list, OPS, { strictRestore: true }),
      /restores a graphics state it never saved/,
    );
  });
});
