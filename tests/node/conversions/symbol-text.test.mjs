// No private-use characters in Word: symbol-font codes read as the
// characters they stand for, picture glyphs without one left out, and a
// styles part that holds the "Normal" style every paragraph and heading
// style rests on. The fixture is LibreOffice's PDF of bulleted lists in
// Symbol and Wingdings (make-libreoffice-fixtures.mjs); the .docx is read
// by python3-docx and its document.xml by unzip.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, test } from "node:test";
import * as docx from "docx";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { convertPdfDataToDocx } from "../../../packages/core/src/conversions/pdf-to-docx.ts";
import { readableSymbols } from "../../../packages/core/src/conversions/docx-symbols.ts";
import { SYMBOL_BULLETS } from "../../fixtures/conversions/libreoffice/make-libreoffice-fixtures.mjs";

const here = join(dirname(fileURLToPath(import.meta.url)), "../../fixtures/conversions/libreoffice");
const folder = mkdtempSync(join(tmpdir(), "quillspan-symbols-"));
after(() => rmSync(folder, { recursive: true, force: true }));
const PRIVATE_USE = /[\uE000-\uF8FF]|[\u{F0000}-\u{10FFFD}]/u;

test("symbol-font codes read as their characters; other private-use characters are left out", () => {
  const CASES = [
    ["\uF0B7 item", undefined, "\u2022 item"],
    ["\uF0B7", "ABCDEF+OpenSymbol", "\u2022"],
    ["\uF0A7", "ABCDEF+OpenSymbol", "\u25AA"],
    ["\uF0D8", undefined, "\u27A2"],
    ["\uF0A7", "Wingdings-Regular", "\u25AA"],
    ["\uF0FC done", "Wingdings", "\u2713 done"],
    ["\uF0A7", "SymbolMT", "\u2663"],
    ["\uF061\uF02B\uF062", "Symbol", "\u03B1+\u03B2"],
    ["\uF0B3 5", "Symbol", "\u2265 5"],
    ["Flag \u{F03D9} here", undefined, "Flag  here"],
    ["\uE000\uF8FF", undefined, ""],
    ["\uF0E6", "Symbol", ""],
    ["plain text, \u00E9 and \u4E2D", undefined, "plain text, \u00E9 and \u4E2D"],
  ];
  for (const [text, face, expected] of CASES)
    assert.equal(readableSymbols(text, face), expected, `${JSON.stringify(text)} in ${face}`);
});

const STYLES = `
import docx, sys, json
d = docx.Document(sys.argv[1])
print(json.dumps({
  "paragraphs": [[p.style.name if p.style is not None else None, p.text,
                  p._p.pPr is not None and p._p.pPr.numPr is not None] for p in d.paragraphs],
  "bases": {s.name: s.base_style.name if s.base_style is not None else None
            for s in d.styles if s.name.startswith("Heading") or s.name in ("Title", "List Paragraph")},
}))
`;

test("LibreOffice's Symbol and Wingdings bullets become Word bullets, with no private-use character and a style for every paragraph", async () => {
  const bytes = new Uint8Array(readFileSync(join(here, "symbol-bullets.pdf")));
  // The fixture does hold the codes: poppler reads U+F0B7, U+F0A7 and U+F0D8.
  const poppler = execFileSync("pdftotext", [join(here, "symbol-bullets.pdf"), "-"], { encoding: "utf8" });
  for (const code of ["\uF0B7", "\uF0A7", "\uF0D8"]) assert.ok(poppler.includes(code));
  const { docxBlob, extractedData } = await convertPdfDataToDocx(
    { pdfData: bytes },
    { pdfjs, docx, documentOptions: { verbosity: 0, isEvalSupported: false } },
  );
  const path = join(folder, "symbol-bullets.docx");
  writeFileSync(path, Buffer.from(await docxBlob.arrayBuffer()));
  const xml = execFileSync("unzip", ["-p", path, "word/document.xml"], { encoding: "utf8" });
  assert.doesNotMatch(xml, PRIVATE_USE);
  assert.deepEqual(
    extractedData.paragraphs.filter((block) => block.type === "list-item-bullet").map((b) => b.listPrefixText.trim()),
    ["\u2022", "\u2022", "\u2022", "\u25AA", "\u27A2", "\u25AA"],
  );
  const { paragraphs, bases } = JSON.parse(
    execFileSync("/usr/bin/python3", ["-c", STYLES, path], { encoding: "utf8" }),
  );
  const { paragraphs: plain, symbol, wingdings } = SYMBOL_BULLETS;
  const items = [...symbol, ...wingdings.flat()];
  const written = paragraphs.filter(([, text]) => text.trim() !== "");
  assert.deepEqual(
    written.map(([, text]) => text),
    [plain[0], ...symbol, plain[1], ...wingdings.flat(), plain[2]],
  );
  for (const [style, text, numbered] of written) {
    assert.notEqual(style, null, `${text} has a style`);
    assert.equal(numbered, items.includes(text), `${text} is a list item exactly when it is one`);
  }
  for (const [name, base] of Object.entries(bases)) assert.equal(base, "Normal", `${name} rests on Normal`);
  assert.ok(
    paragraphs.every(([style]) => style !== null),
    "the page-break paragraphs have a style too",
  );
});
