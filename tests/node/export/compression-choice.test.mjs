// The compression choice: the smaller result always wins, the summary and
// its messages, the size texts, and the suggested file names.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  describeLastCompression,
  formatCompressionSize,
  getLastCompressionSummary,
  runCompressionStep,
} from "../../../public/js/export/compression.js";
import { downloadFileName, outputBaseName } from "../../../public/js/export/download-menu.js";

const bytesOf = (size) => new Uint8Array(size);
// The compression worker answers a Blob; the step reads it into bytes.
const blobOf = (size) => new Blob([new Uint8Array(size)]);
const noAlert = (message) => assert.fail(`unexpected alert: ${message}`);
const samePages = async () => null;

describe("the smaller result wins", () => {
  test("by level and baseline", async () => {
    const generated = bytesOf(500);
    const opened = new Uint8Array(400);
    const cases = [
      // [level, baseline, compressed size, output size, kept original, summary expected]
      ["none", opened, null, 400, null, false],
      ["none", null, null, 500, null, false],
      ["low", opened, 401, 400, true, true],
      ["low", opened, 400, 400, true, true],
      ["medium", null, 300, 300, false, true],
    ];
    for (const [level, baseline, compressedSize, outputSize, keptOriginal, summarised] of cases) {
      let asked = false;
      const compress = async () => {
        asked = true;
        return blobOf(compressedSize);
      };
      const output = await runCompressionStep(generated, {
        level,
        baseline,
        compress,
        alertFailure: noAlert,
        comparePages: samePages,
      });
      const label = `${level} ${baseline ? "untouched" : "edited"} ${compressedSize}`;
      assert.ok(output instanceof Uint8Array, label);
      assert.equal(output.byteLength, outputSize, label);
      assert.equal(asked, level !== "none", label);
      const summary = getLastCompressionSummary();
      assert.equal(summary !== null, summarised, label);
      if (summary) assert.equal(summary.keptOriginal, keptOriginal, label);
    }
  });

  test("an untouched document saved at level none is the opened file byte for byte", async () => {
    const opened = Uint8Array.from([0x25, 0x50, 0x44, 0x46, 0x2d, 7, 9]);
    const output = await runCompressionStep(bytesOf(3), { level: "none", baseline: opened, alertFailure: noAlert });
    assert.deepEqual(output, opened);
  });

  test("a failed compression is reported and the baseline kept", async () => {
    const alerts = [];
    const output = await runCompressionStep(bytesOf(50), {
      level: "high",
      baseline: null,
      compress: async () => {
        throw new Error("Worker error: Unknown error");
      },
      alertFailure: (message) => alerts.push(message),
    });
    assert.equal(output.byteLength, 50);
    assert.deepEqual(alerts, ["Failed to compress PDF: Worker error: Unknown error"]);
    assert.deepEqual(getLastCompressionSummary(), {
      level: "high",
      beforeBytes: 50,
      afterBytes: 50,
      keptOriginal: true,
      failed: true,
    });
    assert.equal(describeLastCompression(), null, "the failure is the only message");
  });
});

test("a smaller copy that lost pages never wins, and the summary says why", async () => {
  const compared = [];
  const output = await runCompressionStep(bytesOf(10000), {
    level: "medium",
    baseline: null,
    compress: async () => bytesOf(360),
    alertFailure: noAlert,
    comparePages: async (base, copy) => {
      compared.push([base.byteLength, copy.byteLength]);
      return "the compressed copy has 0 pages where the document has 1";
    },
  });
  assert.equal(output.byteLength, 10000);
  assert.deepEqual(compared, [[10000, 360]]);
  assert.deepEqual(getLastCompressionSummary(), {
    level: "medium",
    beforeBytes: 10000,
    afterBytes: 10000,
    keptOriginal: true,
    skipped: "the compressed copy has 0 pages where the document has 1",
  });
  assert.equal(
    describeLastCompression(),
    "Compression was skipped: the compressed copy has 0 pages where the document has 1. The file was saved without it, at 10 KB.",
  );
});

describe("the messages", () => {
  test("size texts", () => {
    assert.deepEqual([1048576, 1048575, 100, 0, 5 * 1048576 + 524288].map(formatCompressionSize), [
      "1.00 MB",
      "1024 KB",
      "1 KB",
      "1 KB",
      "5.50 MB",
    ]);
  });

  test("summary texts", () => {
    const cases = [
      [null, null],
      [
        { beforeBytes: 1000000, afterBytes: 995000, keptOriginal: false },
        "This PDF is already well optimized; compression saved under 1% (972 KB).",
      ],
      [
        { beforeBytes: 2048, afterBytes: 2048, keptOriginal: true },
        "This PDF is already well optimized, so it was kept at 2 KB instead of getting bigger.",
      ],
      [
        { beforeBytes: 2097152, afterBytes: 524288, keptOriginal: false },
        "Compressed 2.00 MB to 512 KB (75% smaller).",
      ],
    ];
    for (const [summary, expected] of cases) assert.equal(describeLastCompression(summary), expected);
  });
});

describe("suggested file names", () => {
  test("from the first opened PDF's name and the level", () => {
    assert.equal(downloadFileName("high", outputBaseName("Report.PDF")), "Report_high.pdf");
    assert.equal(downloadFileName("none", outputBaseName("scan.pdf.pdf")), "scan.pdf.pdf");
    assert.equal(downloadFileName("max", outputBaseName(null)), "document_max.pdf");
    assert.equal(outputBaseName("notes"), "notes");
  });
});
