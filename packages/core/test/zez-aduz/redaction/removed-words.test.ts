import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { collectRemovedWords, MAX_REMOVED_WORDS, wordsOfText } from "../../../src/zez-aduz/redaction/removed-words";
import { runTool, withTempPdf } from "../support";
import { openInNode } from "../text/text-fixtures";
import { redact } from "./driver-fixtures";
import * as pdfLibNamespace from "pdf-lib-plus-encrypt";

const PDFLib = (
  typeof pdfLibNamespace.PDFDocument === "function" ? pdfLibNamespace : Reflect.get(pdfLibNamespace, "default")
) as typeof pdfLibNamespace;

const FIXTURES = join(import.meta.dirname, "../../../../../tests/fixtures/redaction");
// Made by make-redaction-fixtures.mjs beside it: the secret on page 1 (text and an
// image whose own /Metadata names it) and in many document-level places.
const secretEverywhere = () => new Uint8Array(readFileSync(join(FIXTURES, "secret-everywhere.pdf")));
const SECRET = "Zanzibar";
const SECRET_BOX = { x: 60, y: 490, width: 240, height: 230 };
const PAGE_SEARCH: string = "../../../../../public/js/export/removed-word-places.js";
interface PageSearch {
  findRemovedWordPlaces(
    pdfDoc: unknown,
    words: readonly string[],
    PDFLib: unknown,
  ): Promise<{ places: { place: string; words: string[] }[]; unsearched: string[] }>;
}

interface QpdfObject {
  value?: unknown;
  stream?: { dict: Record<string, unknown> };
}

function qpdfObjects(bytes: Uint8Array): Record<string, QpdfObject> {
  const json = withTempPdf(bytes, (path) => runTool("qpdf", ["--json=2", "--json-key=qpdf", path]));
  return (JSON.parse(json) as { qpdf: [unknown, Record<string, QpdfObject>] }).qpdf[1];
}

const imageDicts = (bytes: Uint8Array) =>
  Object.values(qpdfObjects(bytes))
    .map((object) => object.stream?.dict)
    .filter((dict): dict is Record<string, unknown> => dict?.["/Subtype"] === "/Image");

test("words of four letters or more, by letters and digits", () => {
  const cases: [string, string[]][] = [
    ["Account holder Zanzibar", ["Account", "holder", "Zanzibar"]],
    ["SSN 123-45-6789, to: ann@x.org", ["6789"]],
    ["Ébène Straße naïve", ["Ébène", "Straße", "naïve"]],
    ["a an the and", []],
  ];
  for (const [text, words] of cases) assert.deepEqual(wordsOfText(text), words, text);
});

test("a redaction drops the covered image's own /Metadata and answers the words it removed", async () => {
  const input = secretEverywhere();
  const before = imageDicts(input);
  assert.equal(before.length, 1);
  assert.ok(before[0]["/Metadata"], "the fixture's image carries /Metadata");

  const result = await redact(input, [{ page: 1, pageHeight: 792, boxes: [SECRET_BOX] }]);
  const after = imageDicts(result.bytes);
  assert.equal(after.length, 1, "the blanked image replaces the old one");
  assert.equal(after[0]["/Metadata"], undefined, "qpdf finds no /Metadata on the redacted image");
  // mutool reads the same: no image dictionary names /Metadata, and the secret is off page 1.
  const shown = withTempPdf(result.bytes, (path) => runTool("mutool", ["show", path, "grep"]));
  for (const line of shown.split("\n").filter((entry) => entry.includes("/Subtype/Image"))) {
    assert.doesNotMatch(line, /\/Metadata/, line);
  }
  const pageText = withTempPdf(result.bytes, (path) => runTool("pdftotext", ["-f", "1", "-l", "1", path, "-"]));
  assert.doesNotMatch(pageText, new RegExp(SECRET));

  assert.deepEqual(result.removedWords, ["Account", "holder", SECRET]);

  // What the page then tells (its search, run on the engine's answer):
  // every document-level copy, none on page 1.
  const { findRemovedWordPlaces } = (await import(PAGE_SEARCH)) as PageSearch;
  const output = await PDFLib.PDFDocument.load(result.bytes, { updateMetadata: false });
  const { places } = await findRemovedWordPlaces(output, result.removedWords ?? [], PDFLib);
  assert.deepEqual(
    places.map(({ place }) => place),
    [
      "the document's Title",
      "the document's Subject",
      "the document's Keywords",
      "the XMP metadata",
      'bookmark "Letter to Zanzibar"',
      'the name of embedded file "zanzibar-notes.txt"',
      'the contents of embedded file "zanzibar-notes.txt"',
      "an annotation on page 2",
    ],
  );
});

test("removed words: a word left elsewhere on the page still counts once removed, an annotation's words count", async () => {
  const input = secretEverywhere();
  // The same bytes both sides: nothing removed from the text, only the annotation's words.
  const none = await collectRemovedWords(input, input, [1, 2], openInNode, ["Call Zanzibar now"]);
  assert.deepEqual(none, ["Call", SECRET]);
  const many = Array.from({ length: MAX_REMOVED_WORDS + 50 }, (_, index) => `word${index}`).join(" ");
  assert.equal((await collectRemovedWords(input, input, [], openInNode, [many])).length, MAX_REMOVED_WORDS);
});
