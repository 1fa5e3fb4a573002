import assert from "node:assert/strict";
import { test } from "node:test";
import { type FontMetrics, resolveFontMetrics } from "../../../src/zez-aduz/redaction/font-metrics";
import { PDFDocument, type PDFDict } from "../../../src/zez-aduz/streams/pdf-library";

const pdfDoc = await PDFDocument.create();
// An entry given as undefined is left out.
const font = (entries: Record<string, unknown>): PDFDict =>
  pdfDoc.context.obj(
    Object.fromEntries(Object.entries(entries).filter(([, value]) => value !== undefined)) as never,
  ) as unknown as PDFDict;
const rounded = (value: number | undefined) => (value === undefined ? value : Math.round(value * 1e6) / 1e6);

function type0(descendant: Record<string, unknown>, encoding = "Identity-H"): PDFDict {
  return font({
    Type: "Font",
    Subtype: "Type0",
    BaseFont: "X",
    Encoding: encoding,
    DescendantFonts: [{ Type: "Font", Subtype: "CIDFontType2", ...descendant }],
  });
}

function widths(metrics: FontMetrics | undefined, codes: number[]): (number | undefined)[] {
  assert.ok(metrics, "the font has metrics");
  return codes.map((code) => rounded(metrics.widthOf(code)));
}

test("a Type0 Identity-H font reads /W pairwise, /DW for every other CID, two-byte codes", () => {
  const w = [1, [500, 600], 10, 20, 300];
  const metrics = resolveFontMetrics(type0({ W: w, DW: 400 }));
  assert.equal(metrics?.bytesPerCode, 2);
  assert.deepEqual(
    widths(metrics, [0, 1, 2, 3, 9, 10, 15, 20, 21, 40000]),
    [400, 500, 600, 400, 400, 300, 300, 300, 400, 400],
  );
  assert.deepEqual(widths(resolveFontMetrics(type0({ W: w })), [0, 2, 10]), [1000, 600, 300]);
});

test("a malformed /W, /DW or encoding leaves the Type0 font unmeasured", () => {
  const unmeasured: [string, PDFDict][] = [
    ["a range over 65,535 CIDs", type0({ W: [0, 70000, 500] })],
    ["an array element that is no number", type0({ W: [1, [500, "x"]] })],
    ["a range missing its width", type0({ W: [1, 5] })],
    ["a name where a CID belongs", type0({ W: ["a", [500]] })],
    ["/W that is no array", type0({ W: 5 })],
    ["/DW that is no number", type0({ DW: "wide" })],
    ["Identity-V", type0({}, "Identity-V")],
    ["a CMap encoding", type0({}, "UniJIS-UCS2-H")],
    ["no descendant", font({ Subtype: "Type0", Encoding: "Identity-H" })],
  ];
  for (const [name, dict] of unmeasured) assert.equal(resolveFontMetrics(dict), undefined, name);
  assert.notEqual(resolveFontMetrics(type0({ W: [0, 65534, 500] })), undefined, "65,535 CIDs are measured");
});

test("descriptor extents are used inside 500..1500 and -600..0, otherwise 900 and -250", () => {
  const cases: [number | undefined, number | undefined, number, number][] = [
    [700, -200, 700, -200],
    [2000, -700, 900, -250],
    [499, 1, 900, -250],
    [1500, -600, 1500, -600],
    [undefined, undefined, 900, -250],
  ];
  for (const [ascent, descent, expectedAscent, expectedDescent] of cases) {
    const descriptor = {
      Type: "FontDescriptor",
      ...(ascent === undefined ? {} : { Ascent: ascent, Descent: descent }),
    };
    for (const dict of [
      type0({ FontDescriptor: descriptor }),
      font({ Subtype: "TrueType", BaseFont: "Anything", Widths: [500], FontDescriptor: descriptor }),
    ]) {
      const metrics = resolveFontMetrics(dict);
      assert.deepEqual([metrics?.ascent, metrics?.descent], [expectedAscent, expectedDescent], `${ascent} ${descent}`);
    }
  }
});

test("a simple font with /Widths reads them from /FirstChar, then /MissingWidth or 0", () => {
  const withMissing = font({
    Subtype: "Type1",
    BaseFont: "Custom",
    FirstChar: 65,
    Widths: [250, 500],
    FontDescriptor: { MissingWidth: 111 },
  });
  assert.deepEqual(widths(resolveFontMetrics(withMissing), [64, 65, 66, 67]), [111, 250, 500, 111]);
  const without = font({ Subtype: "TrueType", BaseFont: "Custom", Widths: [250, 500] });
  assert.deepEqual(widths(resolveFontMetrics(without), [0, 1, 2]), [250, 500, 0]);
  assert.equal(resolveFontMetrics(font({ Subtype: "Type1", BaseFont: "Custom", Widths: [250, "x"] })), undefined);
  assert.equal(resolveFontMetrics(font({ Subtype: "Type1", BaseFont: "Custom" })), undefined);
  assert.equal(resolveFontMetrics(font({ Subtype: "CIDFontType2", BaseFont: "Helvetica" })), undefined);
});

test("a simple font without /Widths takes a standard font's widths through its name and encoding", () => {
  // Helvetica: A 667, quoteright and quoteleft 222, quotesingle 191, grave 333, Euro 556.
  const cases: [string, Record<string, unknown>, number[], (number | undefined)[]][] = [
    [
      "a subset ArialMT",
      { Subtype: "TrueType", BaseFont: "ABCDEF+ArialMT" },
      [65, 39, 96, 128, 200],
      [667, 222, 222, undefined, undefined],
    ],
    [
      "WinAnsiEncoding",
      { Subtype: "Type1", BaseFont: "Helvetica", Encoding: "WinAnsiEncoding" },
      [65, 39, 96, 128],
      [667, 191, 333, 556],
    ],
    [
      "MacRomanEncoding",
      { Subtype: "Type1", BaseFont: "Arial", Encoding: "MacRomanEncoding" },
      [39, 96, 128],
      [191, 333, undefined],
    ],
    [
      "/Differences over a base",
      {
        Subtype: "Type1",
        BaseFont: "Helvetica",
        Encoding: { Type: "Encoding", BaseEncoding: "WinAnsiEncoding", Differences: [39, "grave", "A", 200, "Euro"] },
      },
      [39, 40, 200, 65],
      [333, 667, 556, 667],
    ],
    ["Symbol's own encoding", { Subtype: "Type1", BaseFont: "Symbol" }, [97, 33], [631, 333]],
    ["ZapfDingbats's own encoding", { Subtype: "Type1", BaseFont: "ZapfDingbats" }, [33], [974]],
    ["Courier New", { Subtype: "TrueType", BaseFont: "CourierNewPSMT" }, [65, 105], [600, 600]],
  ];
  for (const [name, entries, codes, expected] of cases) {
    assert.deepEqual(widths(resolveFontMetrics(font(entries)), codes), expected, name);
  }
  const helvetica = resolveFontMetrics(font({ Subtype: "Type1", BaseFont: "Helvetica" }));
  assert.deepEqual([helvetica?.bytesPerCode, helvetica?.ascent, helvetica?.descent], [1, 718, -207]);
  const symbol = resolveFontMetrics(font({ Subtype: "Type1", BaseFont: "Symbol" }));
  assert.deepEqual([symbol?.ascent, symbol?.descent], [900, -250]);
  assert.equal(resolveFontMetrics(font({ Subtype: "Type1", BaseFont: "Helvetica-Light" })), undefined);
});

test("a Type3 font scales /Widths by its FontMatrix and takes its extents from /FontBBox", () => {
  const type3 = (entries: Record<string, unknown>) =>
    resolveFontMetrics(
      font({
        Subtype: "Type3",
        FontMatrix: [0.0005, 0, 0, 0.0005, 0, 0],
        FirstChar: 97,
        Widths: [1000, 500],
        FontBBox: [0, -200, 1000, 1400],
        ...entries,
      }),
    );
  const metrics = type3({});
  assert.deepEqual(widths(metrics, [96, 97, 98, 99]), [0, 500, 250, 0]);
  assert.deepEqual([metrics?.bytesPerCode, rounded(metrics?.ascent), rounded(metrics?.descent)], [1, 700, -100]);
  const flipped = type3({ FontMatrix: [0.001, 0, 0, -0.001, 0, 0] });
  assert.deepEqual([rounded(flipped?.ascent), rounded(flipped?.descent)], [200, -1400]);
  const extents: [unknown, number, number][] = [
    [[0, 0, 1000, 5000], 900, 0],
    [[0, -4000, 1000, 800], 800, -250],
    [[0, 100, 1000, 100], 900, -250],
    [[0, 0, 1], 900, -250],
  ];
  for (const [bbox, ascent, descent] of extents) {
    const found = type3({ FontMatrix: [0.001, 0, 0, 0.001, 0, 0], FontBBox: bbox });
    assert.deepEqual([rounded(found?.ascent), rounded(found?.descent)], [ascent, descent], JSON.stringify(bbox));
  }
  assert.deepEqual(widths(type3({ FirstChar: undefined }), [0, 1]), [500, 250]);
  assert.equal(type3({ FontMatrix: [0.001, 0.01, 0, 0.001, 0, 0] }), undefined);
  assert.equal(type3({ FontMatrix: [0.001, 0, 0, 0.001, 0] }), undefined);
  assert.equal(type3({ Widths: [1000, "x"] }), undefined);
  assert.equal(type3({ Widths: undefined }), undefined);
});
