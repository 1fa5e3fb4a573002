import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { deflateSync } from "node:zlib";
import fontkit from "@pdf-lib/fontkit";
import { loadPdfDocument, savePdfNextDocument } from "../../../src/zez-aduz/document/pdf-document";
import { XFA_REFUSAL_MESSAGE } from "../../../src/zez-aduz/rewrite/driver";
import { parseCidWidthMap } from "../../../src/zez-aduz/fonts/cid-widths";
import {
  PDFArray,
  PDFDict,
  PDFDocument,
  PDFName,
  type PDFRawStream,
  type PDFRef,
  PDFStream,
} from "../../../src/zez-aduz/streams/pdf-library";
import { decodePdfStreamBytes } from "../../../src/zez-aduz/streams/stream-filters";
import { latin1BytesToString } from "../../../src/zez-aduz/syntax/latin1";
import { assertQpdfCheckPasses, runTool, withTempPdf } from "../support";
import { buildTextPdf, pdftotextPage, textLine } from "../text/text-fixtures";
import { identityHFontDocument, LIBERATION_SANS } from "../fonts/font-fixtures";
import {
  type BoxedWord,
  fileShowsText,
  inflatedFile,
  pdffontsNames,
  pdftotextWords,
  refusalOf,
  rewriteInNode,
} from "./rewrite-fixtures";

const notLocated = (text: string, occurrence: number): string =>
  `Match "${text}" occurrence ${occurrence} could not be located in text zez-aduz can rewrite; nothing was changed.`;

test("a deleted word leaves no trace in the text or in any inflated stream, and the words after it keep their boxes", async () => {
  const input = await buildTextPdf([
    {
      contents: [
        "BT /F1 12 Tf 72 700 Td (Invoice for secret customer ACME) Tj ET\n",
        "BT /F1 10 Tf 72 680 Td [(Total) -250 (secret) -250 (amount) 120 (due)] TJ ET\n",
      ],
    },
  ]);
  const result = await rewriteInNode(input, [{ text: "secret", replacement: "" }]);
  assert.equal(result.engineUsed, "zez-aduz-text-rewrite");
  assert.equal(result.requestedMode, "next");
  assert.doesNotMatch(pdftotextPage(result.bytes, 1), /secret/iu);
  assert.equal(fileShowsText(inflatedFile(result.bytes), "secret"), false);
  // Sorted by position: the gap a deleted word leaves may change the reading order pdftotext picks.
  const byPosition = (left: BoxedWord, right: BoxedWord): number => left.yMin - right.yMin || left.xMin - right.xMin;
  const before = pdftotextWords(input)
    .filter((word) => word.text !== "secret")
    .sort(byPosition);
  const after = pdftotextWords(result.bytes).sort(byPosition);
  assert.deepEqual(
    after.map((word) => word.text),
    before.map((word) => word.text),
  );
  after.forEach((word, index) => {
    for (const key of ["xMin", "yMin", "xMax", "yMax"] as const) {
      assert.ok(
        Math.abs(word[key] - before[index][key]) <= 0.05,
        `${word.text} ${key} ${word[key]} ${before[index][key]}`,
      );
    }
  });
  assertQpdfCheckPasses(result.bytes);
});

test("the second occurrence across pages is the one removed, letter case ignored", async () => {
  const input = await buildTextPdf([
    { contents: textLine(72, 700, "Total 10 euro") },
    { contents: textLine(72, 700, "TOTAL 20 euro") + textLine(72, 680, "total 30 euro") },
  ]);
  const result = await rewriteInNode(input, [{ text: "total", replacement: "", occurrence: 2 }]);
  assert.equal(pdftotextPage(result.bytes, 1), "Total 10 euro");
  assert.equal(pdftotextPage(result.bytes, 2), "20 euro total 30 euro");
});

test("a form drawn on three pages gets a private copy on the page that changed; the others keep the original", async () => {
  const footer = { content: "BT /F1 9 Tf 72 40 Td (Confidential draft footer) Tj ET" };
  const page = (title: string) => ({ contents: `${textLine(72, 700, title)}/Footer Do\n` });
  const input = await buildTextPdf([page("One"), page("Two"), page("Three")], { Footer: footer });
  const result = await rewriteInNode(input, [{ text: "draft ", replacement: "", occurrence: 2 }]);
  assert.deepEqual(
    [1, 2, 3].map((number) => pdftotextPage(result.bytes, number)),
    ["One Confidential draft footer", "Two Confidential footer", "Three Confidential draft footer"],
  );
  const output = await PDFDocument.load(result.bytes);
  const drawn = output
    .getPages()
    .map(
      (entry) =>
        /\/(\S+) Do/u.exec(
          latin1BytesToString(decodePdfStreamBytes(entry.node.lookup(PDFName.of("Contents"), PDFStream))),
        )?.[1],
    );
  assert.deepEqual(drawn, ["Footer", "Footer__pdfNext1", "Footer"]);
  const xObjects = output
    .getPage(1)
    .node.lookup(PDFName.of("Resources"), PDFDict)
    .lookup(PDFName.of("XObject"), PDFDict);
  assert.ok(xObjects.has(PDFName.of("Footer__pdfNext1")));
  assert.ok(xObjects.has(PDFName.of("Footer")));
  assertQpdfCheckPasses(result.bytes);
});

test("matches that cannot all be rewritten refuse the whole call with the first reason and change nothing", async () => {
  const input = await buildTextPdf([{ contents: textLine(72, 700, "Hello world, hello again") }]);
  const cases: [string, Parameters<typeof refusalOf>[1], string][] = [
    [
      "an occurrence beyond the count",
      [
        { text: "hello", replacement: "", occurrence: 3 },
        { text: "again", replacement: "" },
      ],
      notLocated("hello", 3),
    ],
    [
      "two matches over the same letters",
      [
        { text: "Hello wor", replacement: "" },
        { text: "world", replacement: "" },
      ],
      'Match "world" occurrence 1 overlaps another rewrite on the same page.',
    ],
  ];
  for (const [name, matches, sentence] of cases) assert.equal(await refusalOf(input, matches), sentence, name);
});

test("a request whose texts occur nowhere answers the input bytes unchanged", async () => {
  const input = await buildTextPdf([{ contents: textLine(72, 700, "Nothing to see") }]);
  const result = await rewriteInNode(input, [{ text: "absent", replacement: "" }]);
  assert.deepEqual(result.bytes, input);
  assert.notEqual(result.bytes, input);
  assert.deepEqual(result.warnings, []);
});

test("a document with an XFA packet is refused at once", async () => {
  const source = await PDFDocument.load(await buildTextPdf([{ contents: textLine(72, 700, "Form") }]));
  source.catalog.set(PDFName.of("AcroForm"), source.context.obj({ Fields: [], XFA: source.context.obj([]) }));
  assert.equal(
    await refusalOf(await source.save({ useObjectStreams: false }), [{ text: "Form", replacement: "" }]),
    XFA_REFUSAL_MESSAGE,
  );
});

test("an input with object streams comes out without them and passes qpdf --check", async () => {
  const source = await loadPdfDocument(
    await buildTextPdf([{ contents: textLine(72, 700, "Packed words here"), inheritResources: true }]),
  );
  const packed = await savePdfNextDocument(source, { useObjectStreams: true });
  assert.match(
    withTempPdf(packed, (path) => runTool("qpdf", ["--show-xref", path])),
    /: compressed/u,
  );
  const result = await rewriteInNode(packed, [{ text: "words ", replacement: "" }]);
  assert.doesNotMatch(
    withTempPdf(result.bytes, (path) => runTool("qpdf", ["--show-xref", path])),
    /: compressed/u,
  );
  assert.equal(pdftotextPage(result.bytes, 1), "Packed here");
  assertQpdfCheckPasses(result.bytes);
});

test("a Differences-encoded simple font takes the euro sign through its own code", async () => {
  const input = await buildTextPdf([{ contents: "BT /F2 12 Tf 72 700 Td (price 5) Tj ET\n" }], {}, (context) => ({
    F2: context.obj({
      Type: "Font",
      Subtype: "Type1",
      BaseFont: "Helvetica",
      Encoding: { Type: "Encoding", BaseEncoding: "StandardEncoding", Differences: [164, "Euro"] },
    }),
  }));
  const result = await rewriteInNode(input, [{ text: "5", replacement: "\u20ac5" }]);
  assert.equal(pdftotextPage(result.bytes, 1), "price \u20ac5");
  // Code 164 of the font (written octal; qpdf's normalised content may show the raw byte).
  assert.match(inflatedFile(result.bytes), /\(price (?:\\244|\xa4)5\) Tj/u);
});

test("a full Identity-H font takes new characters with new ToUnicode, /W and CIDSet entries, and stays one font", async () => {
  const source = await identityHFontDocument("price 5", { cidSet: 8 });
  const input = await savePdfNextDocument(source.pdfDoc, { useObjectStreams: false });
  const result = await rewriteInNode(input, [{ text: "price", replacement: "cost" }]);
  assert.equal(pdftotextPage(result.bytes, 1), "cost 5");
  assert.equal(pdffontsNames(result.bytes).length, 1);
  const output = await loadPdfDocument(result.bytes);
  const fonts = output.getPage(0).node.lookup(PDFName.of("Resources"), PDFDict).lookup(PDFName.of("Font"), PDFDict);
  const font = fonts.lookup(fonts.keys()[0], PDFDict);
  const descendant = font.lookup(PDFName.of("DescendantFonts"), PDFArray).lookup(0, PDFDict);
  const program = fontkit.create(readFileSync(LIBERATION_SANS));
  const cids = [..."ost"].map((character) => program.glyphForCodePoint(character.codePointAt(0) as number).id);
  const widths = parseCidWidthMap(descendant.lookup(PDFName.of("W"), PDFArray));
  for (const cid of cids) assert.ok((widths.get(cid) ?? 0) > 0, `width of CID ${cid}`);
  const cidSet = decodePdfStreamBytes(
    descendant.lookup(PDFName.of("FontDescriptor"), PDFDict).lookup(PDFName.of("CIDSet"), PDFStream),
  );
  for (const cid of cids) assert.ok((cidSet[cid >> 3] & (0x80 >> (cid & 7))) !== 0, `CIDSet bit ${cid}`);
  assertQpdfCheckPasses(result.bytes);
});

test("a character the embedded program lacks refuses the call with the font's reason", async () => {
  const source = await identityHFontDocument("price 5");
  const input = await savePdfNextDocument(source.pdfDoc, { useObjectStreams: false });
  const sentence = await refusalOf(input, [{ text: "price", replacement: "\u4e2d" }]);
  assert.match(
    sentence,
    /^Page 1 group 1 could not be rewritten: .*glyph for "\u4e2d" is not present in the embedded font program/u,
  );
});

test("a page that cannot be read blocks the call only when it holds requested text", async () => {
  const pages = [
    { contents: textLine(72, 700, "Keep and drop") },
    { contents: `${textLine(72, 700, "Other page")}/Bad Do\n` },
  ];
  const source = await PDFDocument.load(await buildTextPdf(pages));
  const resources = source.getPage(1).node.lookup(PDFName.of("Resources"), PDFDict);
  resources.set(PDFName.of("XObject"), source.context.obj({ Bad: source.context.register(source.context.obj(7)) }));
  const input = await source.save({ useObjectStreams: false });
  const result = await rewriteInNode(input, [{ text: " drop", replacement: "" }]);
  assert.equal(pdftotextPage(result.bytes, 1), "Keep and");
  assert.equal(
    await refusalOf(input, [{ text: "Other", replacement: "" }]),
    "Page 2 is unsupported: zez-aduz text rewrite found XObject /Bad, which is not a stream.",
  );
});

// The spaces pdf.js reads at wide gaps and moves stand in the aligned text
// but map to no code: a phrase across them blanks both words and keeps the
// number or the move between them, so nothing else on the line moves.
for (const [layout, line] of [
  ["a wide TJ gap", "[(The) -250 (quick) -250 (brown) -250 (fox)] TJ"],
  ["two Tj operations on one line", "(The quick) Tj 60 0 Td (brown fox) Tj"],
  ["a real space code in the phrase", "[(The) -250 (quick brown) -250 (fox)] TJ"],
]) {
  test(`a phrase across ${layout} is deleted, and the words around it keep their boxes`, async () => {
    const input = await buildTextPdf([{ contents: `BT /F1 12 Tf 72 700 Td ${line} ET\n` }]);
    assert.equal(pdftotextPage(input, 1), "The quick brown fox");
    const result = await rewriteInNode(input, [{ text: "quick brown", replacement: "" }]);
    assert.equal(pdftotextPage(result.bytes, 1), "The fox");
    assert.equal(fileShowsText(inflatedFile(result.bytes), "quick"), false);
    assert.equal(fileShowsText(inflatedFile(result.bytes), "brown"), false);
    const kept = (bytes: Uint8Array): BoxedWord[] =>
      pdftotextWords(bytes).filter((word) => ["The", "fox"].includes(word.text));
    const before = kept(input);
    const after = kept(result.bytes);
    assert.deepEqual(
      after.map((word) => word.text),
      ["The", "fox"],
    );
    after.forEach((word, index) => {
      for (const key of ["xMin", "yMin", "xMax", "yMax"] as const) {
        assert.ok(
          Math.abs(word[key] - before[index][key]) <= 0.05,
          `${word.text} ${key} ${word[key]} ${before[index][key]}`,
        );
      }
    });
    assertQpdfCheckPasses(result.bytes);
  });
}

test("deleting a phrase across a TJ gap keeps the gap's number in the width left before the next word", async () => {
  const input = await buildTextPdf([
    { contents: "BT /F1 12 Tf 72 700 Td [(Hello) -3000 (world) -250 (again)] TJ ET\n" },
  ]);
  const result = await rewriteInNode(input, [{ text: "Hello world", replacement: "" }]);
  assert.equal(pdftotextPage(result.bytes, 1), "again");
  // Helvetica's Hello (2278) and world (2389) blanked, the -3000 and -250 between them kept.
  assert.match(inflatedFile(result.bytes), /\[-7917 \(again\)\] TJ/u);
  const [before] = pdftotextWords(input).filter((word) => word.text === "again");
  const [after] = pdftotextWords(result.bytes);
  assert.ok(Math.abs(after.xMin - before.xMin) <= 0.05 && Math.abs(after.xMax - before.xMax) <= 0.05);
});

test("an occurrence that touches text the codec could not verify is refused as not located, not dropped", async () => {
  // A Type3 glyph named bullet: pdf.js reads "•", the stream's byte reads "*".
  const input = await buildTextPdf(
    [{ contents: "BT /F1 12 Tf 72 700 Td (Price:) Tj /F3 12 Tf (*) Tj /F1 12 Tf (5 euro) Tj ET\n" }],
    {},
    (context) => ({
      F3: context.obj({
        Type: "Font",
        Subtype: "Type3",
        FontBBox: [0, 0, 1000, 1000],
        FontMatrix: [0.001, 0, 0, 0.001, 0, 0],
        CharProcs: { bullet: context.register(context.flateStream("500 0 d0")) },
        Encoding: { Type: "Encoding", Differences: [42, "bullet"] },
        FirstChar: 42,
        LastChar: 42,
        Widths: [500],
        Resources: {},
      }),
    }),
  );
  assert.match(pdftotextPage(input, 1), /\u2022/u);
  assert.equal(await refusalOf(input, [{ text: "\u20225", replacement: "" }]), notLocated("\u20225", 1));
});

test("a content stream that two pages share is refused rather than changed on both", async () => {
  const source = await PDFDocument.load(
    await buildTextPdf([{ contents: textLine(72, 700, "Shared words") }, { contents: textLine(72, 700, "Other") }]),
  );
  source.getPage(1).node.set(PDFName.of("Contents"), source.getPage(0).node.get(PDFName.of("Contents")) as never);
  const input = await source.save({ useObjectStreams: false });
  assert.equal(
    await refusalOf(input, [{ text: "words", replacement: "", occurrence: 2 }]),
    "Page 2 is unsupported: its content stream 1 is drawn by other pages too.",
  );
});

test("a form also drawn by a page that could not be read to its end is copied, never changed in place", async () => {
  const footer = { content: "BT /F1 12 Tf 72 700 Td (Confidential draft) Tj ET" };
  const source = await PDFDocument.load(
    await buildTextPdf(
      [
        { contents: `/Footer Do\n${textLine(190, 700, "notes here")}` },
        { contents: `/Bad Do\n/Footer Do\n${textLine(190, 700, "other words")}` },
      ],
      { Footer: footer },
    ),
  );
  const resources = source.getPage(1).node.lookup(PDFName.of("Resources"), PDFDict);
  const xObjects = resources.lookup(PDFName.of("XObject"), PDFDict);
  const ownXObjects = source.context.obj({
    Footer: xObjects.get(PDFName.of("Footer")) as never,
    Bad: source.context.register(source.context.obj(7)),
  });
  resources.set(PDFName.of("XObject"), ownXObjects);
  const input = await source.save({ useObjectStreams: false });
  const result = await rewriteInNode(input, [{ text: "draft notes", replacement: "" }]);
  assert.equal(pdftotextPage(result.bytes, 1), "Confidential here");
  assert.equal(pdftotextPage(result.bytes, 2), "Confidential draft other words");
});

test("a page whose text lacks the requested text neither counts an occurrence nor blocks the call", async () => {
  // pdf.js reads page 1 as "Hello world"; its show text alone would spell "Helloworld".
  const input = await buildTextPdf([
    { contents: "BT /F1 12 Tf 72 700 Td [(Hello) -3000 (world)] TJ ET\n" },
    { contents: textLine(72, 700, "Say Helloworld twice") },
  ]);
  const result = await rewriteInNode(input, [{ text: "Helloworld", replacement: "", occurrence: 1 }]);
  assert.equal(pdftotextPage(result.bytes, 1), "Hello world");
  assert.equal(pdftotextPage(result.bytes, 2), "Say twice");
});

test("a form stored under a filter chain and parameters is rewritten as plain Flate, with the chain's warning", async () => {
  const content = "BT /F1 12 Tf 72 600 Td (Stamp with old date) Tj ET";
  const encoded = Buffer.from(Buffer.from(deflateSync(Buffer.from(content, "latin1"))).toString("hex"), "latin1");
  const source = await PDFDocument.load(
    await buildTextPdf([{ contents: "/Stamp Do\n" }], {
      Stamp: { content, rawStream: { bytes: new Uint8Array(encoded), filter: ["ASCIIHexDecode", "FlateDecode"] } },
    }),
  );
  const xObjects = source
    .getPage(0)
    .node.lookup(PDFName.of("Resources"), PDFDict)
    .lookup(PDFName.of("XObject"), PDFDict);
  const stamp = source.context.lookup(xObjects.get(PDFName.of("Stamp")) as PDFRef) as PDFRawStream;
  stamp.dict.set(PDFName.of("DecodeParms"), source.context.obj([null, { Predictor: 1 }]));
  stamp.dict.set(PDFName.of("DL"), source.context.obj(content.length));
  const result = await rewriteInNode(await source.save({ useObjectStreams: false }), [
    { text: " old", replacement: "" },
  ]);
  assert.deepEqual(result.warnings, [
    "Page 1 stream 2 uses filter chain ASCIIHexDecode > FlateDecode; zez-aduz text" +
      " rewrite will rewrite it as FlateDecode.",
  ]);
  assert.equal(pdftotextPage(result.bytes, 1), "Stamp with date");
  const output = await PDFDocument.load(result.bytes);
  const form = output
    .getPage(0)
    .node.lookup(PDFName.of("Resources"), PDFDict)
    .lookup(PDFName.of("XObject"), PDFDict)
    .lookup(PDFName.of("Stamp"), PDFStream);
  assert.deepEqual(
    form.dict
      .keys()
      .map((key) => key.decodeText())
      .filter((key) => /Filter|Decode|^DL$/u.test(key)),
    ["Filter"],
  );
  assert.equal(form.dict.get(PDFName.of("Filter")), PDFName.of("FlateDecode"));
  assertQpdfCheckPasses(result.bytes);
});
