import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { analyzePdfNextOptimizationSupport } from "../../../src/zez-aduz/optimize/parser";
import { containsObjectStreams } from "../../../src/zez-aduz/optimize/object-streams";
import { readFileSync } from "node:fs";
import { readOptimizeFixture } from "./driver-checks";
import { runTool, withTempPdf } from "../support";

const bytesOf = (text: string) => new TextEncoder().encode(text);

describe("analyzePdfNextOptimizationSupport", () => {
  test("one record per page stream, array items by reference, counts from the parse", async () => {
    const report = await analyzePdfNextOptimizationSupport(readOptimizeFixture("mixed-content.pdf"));
    assert.deepEqual(Object.keys(report), [
      "supported",
      "reasons",
      "warnings",
      "pageCount",
      "streamCount",
      "hasXfa",
      "hasObjectStreams",
      "parsedPageStreams",
    ]);
    assert.equal(report.supported, true);
    assert.deepEqual(report.warnings, []);
    assert.equal(report.pageCount, 3);
    assert.equal(report.streamCount, report.parsedPageStreams.length);
    const pageTwo = report.parsedPageStreams.filter((record) => record.pageNumber === 2);
    assert.deepEqual(
      pageTwo.map((record) => record.streamIndex),
      [1, 2, 3],
    );
    assert.ok(pageTwo.every((record) => /^\d+ 0 R$/.test(record.objectRef ?? "")));
    const [first] = pageTwo;
    assert.deepEqual(Object.keys(first), [
      "pageNumber",
      "streamIndex",
      "objectRef",
      "filterNames",
      "encodedSize",
      "decodedSize",
      "tokenCount",
      "operationCount",
      "textOperatorCount",
      "supported",
    ]);
    // Part 1 shows two lines, each BT Tf Tm Tj ET, between q rg ... Q.
    assert.deepEqual(
      { ...first, objectRef: undefined },
      {
        pageNumber: 2,
        streamIndex: 1,
        objectRef: undefined,
        filterNames: [],
        encodedSize: first.decodedSize,
        decodedSize: first.decodedSize,
        tokenCount: first.tokenCount,
        operationCount: 13,
        textOperatorCount: 10,
        supported: true,
      },
    );
  });

  test("unreadable streams give one reason each and records with zero counts", async () => {
    const report = await analyzePdfNextOptimizationSupport(readOptimizeFixture("unreadable-filter.pdf"));
    assert.equal(report.supported, false);
    assert.equal(report.reasons.length, 2);
    assert.match(report.reasons[0], /^Page 1 stream 1 is unsupported: .*JPXDecode/);
    assert.match(report.reasons[1], /^Page 2 stream 1 is unsupported: /);
    const [jpx, readable, corrupt] = report.parsedPageStreams;
    assert.deepEqual([jpx.filterNames, jpx.supported, jpx.decodedSize, jpx.tokenCount], [["JPXDecode"], false, 0, 0]);
    assert.equal(readable.supported, true);
    assert.ok(corrupt.error && report.reasons[1].endsWith(corrupt.error));
  });

  test("object streams in the file and an XFA packet give their warnings, XFA first", async () => {
    const packed = await analyzePdfNextOptimizationSupport(readOptimizeFixture("object-streams.pdf"));
    assert.equal(packed.hasObjectStreams, true);
    assert.deepEqual(packed.warnings, [
      "Input PDF already contains object streams; zez-aduz structural optimization " +
        "may produce limited size improvement.",
    ]);
    const xfa = readOptimizeFixture("xfa-form.pdf");
    const both = withTempPdf(xfa, (path) => {
      runTool("qpdf", ["--object-streams=generate", path, `${path}.packed.pdf`]);
      return new Uint8Array(readFileSync(`${path}.packed.pdf`));
    });
    const report = await analyzePdfNextOptimizationSupport(both);
    assert.deepEqual([report.hasXfa, report.hasObjectStreams], [true, true]);
    assert.match(report.warnings[0], /^Input PDF contains XFA\/hybrid form packets;/);
    assert.match(report.warnings[1], /^Input PDF already contains object streams;/);
  });
});

describe("containsObjectStreams", () => {
  const cases: [string, boolean][] = [
    ["1 0 obj << /Type /ObjStm /N 1 /First 4 >> stream", true],
    ["1 0 obj <</Type/ObjStm/N 1>>stream", true],
    ["<< /Type\n\r\t/ObjStm >>", true],
    ["<< /Type /ObjStmX >>", false],
    ["<< /SubType /ObjStm >>", false],
    ["<< /Type /XRef >> (no object stream)", false],
    ["/ObjStm", false],
  ];
  for (const [text, expected] of cases) {
    test(JSON.stringify(text), () => assert.equal(containsObjectStreams(bytesOf(text)), expected));
  }
});
