import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { PDFDict } from "../../../src/zez-aduz/streams/pdf-library";
import { buildToUnicodeCMapSource, parseToUnicodeCMap } from "../../../src/zez-aduz/fonts/to-unicode-cmap";
import { buildToUnicodeFontCodec } from "../../../src/zez-aduz/fonts/to-unicode-codec";
import { appendPageContent, hex, pdfText, registerCMap, simpleFontDocument } from "./font-fixtures";
// @ts-expect-error: the timing helper is a plain JavaScript module.
import { assertWithinBaseline } from "../../../../../tests/node/support/timing.mjs";

function cmap(...body: string[]): string {
  return ["/CIDInit /ProcSet findresource begin", "begincmap", ...body, "endcmap"].join("\n");
}

function mappings(source: string): [string, string][] {
  return [...(parseToUnicodeCMap(source)?.charMap.entries() ?? [])];
}

describe("parseToUnicodeCMap", () => {
  const cases: [what: string, source: string, expected: [string, string][]][] = [
    [
      "bfchar",
      cmap("1 begincodespacerange", "<00> <FF>", "endcodespacerange", "1 beginbfchar", "<41> <0041>", "endbfchar"),
      [["41", "A"]],
    ],
    [
      "bfrange counting up",
      cmap("1 beginbfrange", "<0001> <0003> <0061>", "endbfrange"),
      [
        ["0001", "a"],
        ["0002", "b"],
        ["0003", "c"],
      ],
    ],
    [
      "bfrange whose destination carries into the next byte",
      cmap("1 beginbfrange", "<0000> <0002> <00FF>", "endbfrange"),
      [
        ["0000", "\u00FF"],
        ["0001", "\u0100"],
        ["0002", "\u0101"],
      ],
    ],
    [
      "bfrange with an array, as long as both allow",
      cmap("beginbfrange", "<0001> <0003> [<0041> <0042>]", "endbfrange"),
      [
        ["0001", "A"],
        ["0002", "B"],
      ],
    ],
    [
      "lower-case hex, odd digits and a surrogate pair",
      cmap("beginbfchar", "<0a0b> <d835dc00>", "<7> <41>", "endbfchar"),
      [
        ["0A0B", "\uD835\uDC00"],
        ["70", "\u4100"],
      ],
    ],
    [
      "one line, carriage returns, upper-case section words",
      "1 BEGINBFCHAR <01> <0041> ENDBFCHAR\r1 beginbfrange\r<02> <03> <0062>\rendbfrange",
      [
        ["01", "A"],
        ["02", "b"],
        ["03", "c"],
      ],
    ],
    [
      "entries outside sections and of other shapes are passed over",
      cmap("<01> <0041>", "beginbfchar", "<02> /space", "<03> <0043>", "endbfchar", "<04> <0044>"),
      [["03", "C"]],
    ],
    [
      "codes longer than four bytes are left out",
      cmap("beginbfchar", "<0102030405> <0041>", "<01020304> <0042>", "endbfchar"),
      [["01020304", "B"]],
    ],
  ];
  for (const [what, source, expected] of cases) {
    test(what, () => assert.deepEqual(mappings(source), expected));
  }

  test("code lengths longest first, from code spaces and mappings; reverse map of one-code-point texts", () => {
    const parsed = parseToUnicodeCMap(
      cmap(
        "2 begincodespacerange",
        "<00> <80>",
        "<8140> <FFFF>",
        "endcodespacerange",
        "beginbfchar",
        "<41> <0041>",
        "<8141> <00660069>",
        "<8142> <0041>",
        "endbfchar",
        "beginbfrange",
        "<20> <21> <0061>",
        "endbfrange",
      ),
    );
    assert.deepEqual(parsed?.codeByteLengths, [2, 1]);
    assert.deepEqual(
      [...(parsed?.reverseMap ?? [])].map(([text, code]) => [text, hex(code)]),
      [
        ["A", "8142"],
        ["a", "20"],
        ["b", "21"],
      ],
    );
  });

  test("no mapping gives no CMap", () => {
    assert.equal(parseToUnicodeCMap(cmap("1 begincodespacerange", "<00> <FF>", "endcodespacerange")), undefined);
    assert.equal(parseToUnicodeCMap(""), undefined);
  });
});

describe("parseToUnicodeCMap bounds", () => {
  test("a bfrange of a full two-byte code space is read; one code more fails at once with the bound", () => {
    assert.equal(parseToUnicodeCMap(cmap("beginbfrange", "<0000> <FFFF> <0000>", "endbfrange"))?.charMap.size, 65_536);
    for (const range of ["<000000> <010000> <0041>", "<00000000> <FFFFFFFF> [<0041>]"]) {
      assert.throws(
        () => parseToUnicodeCMap(cmap("beginbfrange", range, "endbfrange")),
        /^PdfEngineError: the ToUnicode CMap has a bfrange <0+> <[0-9A-F]+> of more than 65,536 codes$/,
      );
      // Refused before walking the range: as quick as reading sixteen codes.
      assertWithinBaseline(
        assert,
        () => assert.throws(() => parseToUnicodeCMap(cmap("beginbfrange", range, "endbfrange"))),
        () => parseToUnicodeCMap(cmap("beginbfrange", "<0000> <000F> <0041>", "endbfrange")),
        { label: range },
      );
    }
  });

  test("many full ranges together pass the bound on all assignments", () => {
    const ranges = Array.from({ length: 5 }, (_, index) => `<0${index}0000> <0${index}FFFF> <0041>`);
    assert.throws(
      () => parseToUnicodeCMap(cmap("beginbfrange", ...ranges, "endbfrange")),
      /^PdfEngineError: the ToUnicode CMap maps more than 262,144 codes$/,
    );
  });
});

describe("buildToUnicodeCMapSource", () => {
  test("writes the fixed frame, the code space of the longest code and sorted bfchar entries", () => {
    const parsed = parseToUnicodeCMap(cmap("beginbfchar", "<0003> <D835DC00>", "<0001> <0041>", "endbfchar"));
    assert.ok(parsed);
    assert.equal(
      buildToUnicodeCMapSource(parsed),
      [
        "/CIDInit /ProcSet findresource begin",
        "12 dict begin",
        "begincmap",
        "/CIDSystemInfo <<",
        "  /Registry (Adobe)",
        "  /Ordering (UCS)",
        "  /Supplement 0",
        ">> def",
        "/CMapName /Adobe-Identity-UCS def",
        "/CMapType 2 def",
        "1 begincodespacerange",
        "<0000><FFFF>",
        "endcodespacerange",
        "2 beginbfchar",
        "<0001> <0041>",
        "<0003> <D835DC00>",
        "endbfchar",
        "endcmap",
        "CMapName currentdict /CMap defineresource pop",
        "end",
        "end",
        "",
      ].join("\n"),
    );
  });

  test("150 mappings in blocks of 100 read back the same, and pdftotext reads them through the font", async () => {
    const codes = Array.from({ length: 150 }, (_, index) => 0x21 + index);
    const greek = (code: number) => String.fromCodePoint(0x391 + (code % 40));
    const source = cmap(
      "beginbfchar",
      ...codes.map((code) => `<${hex(Uint8Array.of(code))}> <${(0x391 + (code % 40)).toString(16).padStart(4, "0")}>`),
      "endbfchar",
    );
    const parsed = parseToUnicodeCMap(source);
    assert.ok(parsed);
    const written = buildToUnicodeCMapSource(parsed);
    assert.deepEqual(written.match(/^\d+ beginbfchar$/gm), ["100 beginbfchar", "50 beginbfchar"]);
    assert.deepEqual(parseToUnicodeCMap(written), parsed);

    const doc = await simpleFontDocument(
      (pdfDoc) =>
        pdfDoc.context.obj({
          Type: "Font",
          Subtype: "Type1",
          BaseFont: "Helvetica",
          ToUnicode: registerCMap(pdfDoc, written),
        } as never) as unknown as PDFDict,
    );
    appendPageContent(doc.pdfDoc, `BT /F1 4 Tf 10 100 Td <${hex(Uint8Array.from(codes))}> Tj ET`);
    const expected = codes.map(greek).join("");
    assert.equal(buildToUnicodeFontCodec(doc.font)?.decodeBytes(Uint8Array.from(codes)), expected);
    assert.equal((await pdfText(doc.pdfDoc)).replace(/\s/g, ""), expected);
  });
});
