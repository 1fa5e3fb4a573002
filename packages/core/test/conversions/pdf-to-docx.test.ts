// PDF to Word on a document pdf.js reads here, with the docx library
// writing the file; the .docx is judged by unzip, xmllint's XPath,
// python3-docx and poppler's pdftotext, not by what the code says.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import * as docx from "docx";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import {
  assembleParagraphs,
  convertPdfDataToDocx,
  createDocxFromExtractedData,
  detectLists,
  imagePixelSize,
  mergeAdjacentTextItems,
  normalizeFontFamily,
  parseFontStyle,
  rgbToHighlight,
  shouldInsertSpace,
  type PdfJsModule,
} from "../../src/conversions/pdf-to-docx";
import type { DocxNamespace } from "../../src/conversions/docx-build";
import type { TextItem } from "../../src/conversions/docx-layout";
// @ts-expect-error: a plain script module of the test fixtures
import { MARKED, wordDocument } from "../../../../tests/fixtures/conversions/word-documents.mjs";

const folder = mkdtempSync(join(tmpdir(), "quillspan-docx-"));
after(() => rmSync(folder, { recursive: true, force: true }));
const DOCX = docx as unknown as DocxNamespace;
const EMU_PER_PIXEL = 9525;

async function writeDocx(blob: Blob, name: string): Promise<string> {
  const path = join(folder, name);
  writeFileSync(path, Buffer.from(await blob.arrayBuffer()));
  return path;
}

const partOf = (path: string, part: string) =>
  execFileSync("unzip", ["-p", path, part], { encoding: "utf8", maxBuffer: 1 << 26 });

/** xmllint's answer to an XPath expression (names matched by local name) on one part of the file. */
function xpath(path: string, part: string, expression: string): string {
  const file = join(folder, `${part.replace(/\W/g, "_")}-${Date.now()}.xml`);
  writeFileSync(file, partOf(path, part));
  return execFileSync("xmllint", ["--xpath", expression, file], { encoding: "utf8" }).trim();
}

const el = (name: string) => `*[local-name()='${name}']`;
const attr = (name: string) => `@*[local-name()='${name}']`;
const paragraphWith = (text: string) => `//${el("p")}[${el("r")}/${el("t")}[contains(., '${text}')]]`;

let docxPath = "";
let pdfPath = "";

before(async () => {
  const bytes = await wordDocument();
  pdfPath = join(folder, "report.pdf");
  writeFileSync(pdfPath, bytes);
  const { docxBlob, extractedData } = await convertPdfDataToDocx(
    { pdfData: bytes },
    { pdfjs: pdfjs as unknown as PdfJsModule, docx: DOCX, documentOptions: { verbosity: 0, isEvalSupported: false } },
  );
  assert.equal(extractedData.pageCount, 3);
  docxPath = await writeDocx(docxBlob, "report.docx");
});

describe("the Word file of the fixture", () => {
  test("is a well-formed Word 2007+ file that python3-docx reads", () => {
    assert.match(execFileSync("file", [docxPath], { encoding: "utf8" }), /Microsoft Word 2007\+/);
    execFileSync("xmllint", ["--noout", "-"], { input: partOf(docxPath, "word/document.xml") });
    const texts = execFileSync(
      "/usr/bin/python3",
      ["-c", "import docx, sys\nfor p in docx.Document(sys.argv[1]).paragraphs: print(p.text)", docxPath],
      { encoding: "utf8" },
    );
    assert.match(texts, /^Quarterly Report$/m);
  });

  test("heading size and paragraph spacing; bullets and numbering; 12 apples is no list", () => {
    assert.equal(
      xpath(docxPath, "word/document.xml", `string(${paragraphWith("Quarterly")}//${el("sz")}/${attr("val")})`),
      "36",
    );
    const spacing = (text: string) =>
      ["before", "after", "line"].map((name) =>
        xpath(
          docxPath,
          "word/document.xml",
          `string(${paragraphWith(text)}/${el("pPr")}/${el("spacing")}/${attr(name)})`,
        ),
      );
    assert.deepEqual(spacing("Quarterly"), ["120", "200", "276"]);
    assert.deepEqual(spacing("First bullet point"), ["60", "60", "240"]);
    const numId = (text: string) =>
      xpath(
        docxPath,
        "word/document.xml",
        `string(${paragraphWith(text)}//${el("numPr")}/${el("numId")}/${attr("val")})`,
      );
    const format = (id: string) => {
      const abstract = xpath(
        docxPath,
        "word/numbering.xml",
        `string(//${el("num")}[${attr("numId")}='${id}']/${el("abstractNumId")}/${attr("val")})`,
      );
      const level = `//${el("abstractNum")}[${attr("abstractNumId")}='${abstract}']/${el("lvl")}[${attr("ilvl")}='0']`;
      return [
        xpath(docxPath, "word/numbering.xml", `string(${level}/${el("numFmt")}/${attr("val")})`),
        xpath(docxPath, "word/numbering.xml", `string(${level}/${el("lvlText")}/${attr("val")})`),
      ];
    };
    assert.equal(format(numId("First bullet point"))[0], "bullet");
    assert.deepEqual(format(numId("First numbered step")), ["decimal", "%1."]);
    assert.equal(numId("Fourth roman point"), numId("First numbered step"));
    assert.equal(numId("12 apples"), "");
    // The markers are gone from the runs.
    assert.equal(
      xpath(docxPath, "word/document.xml", `string(${paragraphWith("First bullet point")})`),
      "First bullet point",
    );
    assert.equal(
      xpath(docxPath, "word/document.xml", `string(${paragraphWith("Fourth roman")})`),
      "Fourth roman point",
    );
  });

  test("a hyphenated break joins; pieces 1 pt apart join, 4 pt apart get a space", () => {
    assert.equal(
      xpath(docxPath, "word/document.xml", `string(${paragraphWith("The team")})`),
      "The team met its goals for the inter-national markets this quarter.",
    );
    assert.match(
      xpath(docxPath, "word/document.xml", `string(${paragraphWith("Joined")})`),
      /^JoinedTogether Apart Pieces$/,
    );
  });

  test("highlight colours, underline and strike from the annotations", () => {
    const runOf = (text: string) => `//${el("r")}[${el("t")}='${text}']/${el("rPr")}`;
    const highlight = (text: string) =>
      xpath(docxPath, "word/document.xml", `string(${runOf(text)}/${el("highlight")}/${attr("val")})`);
    assert.deepEqual(
      [highlight(MARKED.yellow), highlight(MARKED.darkYellow), highlight(MARKED.lightGray)],
      ["yellow", "darkYellow", "lightGray"],
    );
    assert.equal(
      xpath(docxPath, "word/document.xml", `string(${runOf(MARKED.underline)}/${el("u")}/${attr("val")})`),
      "single",
    );
    assert.equal(xpath(docxPath, "word/document.xml", `count(${runOf(MARKED.strike)}/${el("strike")})`), "1");
    assert.equal(xpath(docxPath, "word/document.xml", `count(${runOf(MARKED.strike)}/${el("u")})`), "0");
  });

  test("one page break for the blank page; images at their true extent, centred", () => {
    assert.equal(xpath(docxPath, "word/document.xml", `count(//${el("br")}[${attr("type")}='page'])`), "1");
    // The break comes after the first page's last paragraph and before the third page's image.
    assert.equal(
      xpath(
        docxPath,
        "word/document.xml",
        `count(//${el("p")}[.//${el("br")}[${attr("type")}='page']]/preceding-sibling::${el("p")}[.//${el("drawing")}])`,
      ),
      "0",
    );
    const extents = xpath(docxPath, "word/document.xml", `//${el("inline")}/${el("extent")}`);
    const sizes = [...extents.matchAll(/cx="(\d+)" cy="(\d+)"/g)].map((m) => [
      Number(m[1]) / EMU_PER_PIXEL,
      Number(m[2]) / EMU_PER_PIXEL,
    ]);
    // 600 x 400 pt is 800 x 533 px, held to 624 x 416; 90 x 60 pt is 120 x 80 px.
    assert.deepEqual(sizes, [
      [624, 416],
      [120, 80],
    ]);
    assert.equal(
      xpath(
        docxPath,
        "word/document.xml",
        `count(//${el("p")}[.//${el("drawing")}]/${el("pPr")}/${el("jc")}[${attr("val")}='center'])`,
      ),
      "2",
    );
  });

  test("the words read in the order pdftotext reads them, hyphenated breaks joined and list markers dropped", () => {
    const theirs = execFileSync("pdftotext", ["-layout", pdfPath, "-"], { encoding: "utf8" })
      .replace(/-\n\s*/g, "-")
      .split(/\s+/)
      .filter((word) => word !== "" && !/^(?:\u2022|\d+\)|[ivx]+\.)$/.test(word));
    const paragraphs = execFileSync(
      "/usr/bin/python3",
      ["-c", "import docx, sys\nfor p in docx.Document(sys.argv[1]).paragraphs: print(p.text)", docxPath],
      { encoding: "utf8" },
    );
    const ours = paragraphs.split(/\s+/).filter((word) => word !== "");
    // pdftotext keeps the 1 pt pair as two words; the export joins it, as it should.
    assert.deepEqual(ours, theirs.join(" ").replace("Joined Together", "JoinedTogether").split(" "));
  });
});

describe("text rules", () => {
  const item = (text: string, x: number, y: number, width: number, extra: Partial<TextItem> = {}): TextItem => ({
    text,
    fontName: "sans-serif",
    fontSize: 10,
    x,
    y,
    width,
    hasEOL: false,
    pageIndex: 1,
    ...extra,
  });

  test("merging at 1 pt, a space at 4 pt, for characters 5 pt wide", () => {
    const pieces = mergeAdjacentTextItems([
      item("abcd", 10, 100, 20),
      item("efgh", 31, 100, 20),
      item("ijkl", 55, 100, 20),
    ]);
    assert.deepEqual(
      pieces.map((piece) => [piece.text, piece.width]),
      [
        ["abcdefgh", 41],
        ["ijkl", 20],
      ],
    );
    assert.equal(shouldInsertSpace(pieces[0], pieces[1]), true);
    assert.equal(shouldInsertSpace(item("abcd", 10, 100, 20), item("efgh", 32.9, 100, 20)), false);
  });

  test("paragraph breaks by line gap, size and weight; hyphen at a line end joins", () => {
    const lines = [
      item("one", 10, 100, 15, { fontSize: 12 }),
      item("two", 10, 114, 15, { fontSize: 12 }),
      item("three", 10, 144, 25, { fontSize: 12 }),
      item("small", 10, 160, 25, { fontSize: 9 }),
      item("bold", 10, 170, 20, { fontSize: 9, fontName: "Arial-BoldMT" }),
    ];
    assert.deepEqual(
      assembleParagraphs(lines).map((block) => block.text),
      ["one two", "three", "small", "bold"],
    );
    assert.equal(shouldInsertSpace(item("inter-", 10, 100, 30), item("national", 10, 111, 40)), false);
    assert.equal(shouldInsertSpace(item("inter", 10, 100, 30), item("national", 10, 111, 40)), true);
  });

  test("list markers", () => {
    const types = ["\u2022 First", "- dash", "1) one", "iv. four", "b) bee", "12 apples", "\u2013\tlong", "x.y"].map(
      (text) => detectLists(assembleParagraphs([item(text, 0, 0, 50)]))[0],
    );
    assert.deepEqual(
      types.map((block) => [block.type, block.listPrefixText]),
      [
        ["list-item-bullet", "\u2022 "],
        ["list-item-bullet", "- "],
        ["list-item-number", "1) "],
        ["list-item-number", "iv. "],
        ["list-item-number", "b) "],
        ["paragraph", ""],
        ["list-item-bullet", "\u2013\t"],
        ["paragraph", ""],
      ],
    );
  });

  test("fonts, weights and highlight colours", () => {
    assert.deepEqual(
      ["ABCDEF+TimesNewRomanPS-BoldMT", "ArialMT", "Calibri-Light", "unknown", "-x"].map(normalizeFontFamily),
      ["Times New Roman", "Arial", "Calibri", null, "-x"],
    );
    assert.deepEqual(
      ["Arial-BoldItalicMT", "FooBd", "Georgia", "unknown"].map((name) => Object.values(parseFontStyle(name))),
      [
        ["bold", "italic"],
        ["bold", "normal"],
        ["normal", "normal"],
        ["normal", "normal"],
      ],
    );
    assert.deepEqual(
      [
        "rgb(255, 255, 0)",
        "rgb(255, 180, 0)",
        "rgb(200, 200, 200)",
        "ff0000",
        "rgb(10, 10, 10)",
        "#1020f0",
        "rgb(250, 120, 250)",
        "rgb(20, 180, 230)",
        "rgb(1, 2)",
        null,
      ].map(rgbToHighlight),
      ["yellow", "darkYellow", "lightGray", "red", "darkGray", "blue", "magenta", "cyan", "yellow", "yellow"],
    );
    assert.deepEqual(imagePixelSize({ width: 600, height: 400 }), { width: 624, height: 416 });
    assert.deepEqual(imagePixelSize({ width: 90, height: 60 }), { width: 120, height: 80 });
  });

  test("bold and italic runs carry w:b and w:i; normal runs carry neither", async () => {
    const blocks = detectLists(
      assembleParagraphs([item("Strong", 10, 10, 30, { fontName: "Arial-BoldItalicMT" }), item("plain", 10, 60, 25)]),
    );
    const path = await writeDocx(
      await createDocxFromExtractedData({ paragraphs: blocks, tables: [], images: [], pageCount: 1 }, DOCX),
      "styles.docx",
    );
    const count = (text: string, tag: string) =>
      xpath(path, "word/document.xml", `count(//${el("r")}[${el("t")}='${text}']/${el("rPr")}/${el(tag)})`);
    assert.deepEqual(
      [count("Strong", "b"), count("Strong", "i"), count("plain", "b"), count("plain", "i")],
      ["1", "1", "0", "0"],
    );
    assert.equal(
      xpath(path, "word/document.xml", `string(//${el("r")}[${el("t")}='Strong']//${el("rFonts")}/${attr("ascii")})`),
      "Arial",
    );
  });

  test("characters XML forbids are dropped from the runs, so the file stays well-formed", async () => {
    const block = detectLists(assembleParagraphs([item("Ctrl\u0001\u0007\u001b\uFFFEend\tok", 10, 10, 50)]));
    const path = await writeDocx(
      await createDocxFromExtractedData({ paragraphs: block, tables: [], images: [], pageCount: 1 }, DOCX),
      "controls.docx",
    );
    execFileSync("xmllint", ["--noout", "-"], { input: partOf(path, "word/document.xml") });
    assert.equal(xpath(path, "word/document.xml", `string(//${el("t")})`), "Ctrlend\tok");
  });
});
