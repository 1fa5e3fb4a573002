import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import {
  findRemovedWordPlaces,
  MAX_SEARCHED_STREAM_BYTES,
  removedWordList,
  removedWordPlacesSentence,
} from "../../../public/js/export/removed-word-places.js";
import { PDFLib, run, writeScratch } from "./support.mjs";

const FIXTURES = join(import.meta.dirname, "../../fixtures/redaction");
// make-redaction-fixtures.mjs: "Zanzibar" on page 1 and in the document's info,
// XMP, a bookmark, an embedded file's name and contents and a page 2 annotation.
const SECRET_EVERYWHERE = readFileSync(join(FIXTURES, "secret-everywhere.pdf"));
const SECRET = "Zanzibar";

const load = (bytes) => PDFLib.PDFDocument.load(bytes, { updateMetadata: false });

test("removed words: four letters or more, each once whatever its case", () => {
  assert.deepEqual(removedWordList(["Ann Zanzibar", "ZANZIBAR 42", undefined, "4111 1111 1111 1111"]), [
    "Zanzibar",
    "4111",
    "1111",
  ]);
  assert.deepEqual(removedWordList(["a b cde"]), []);
});

test("every place that keeps the word is named, and each is there by poppler's and mupdf's reading", async () => {
  const { places, unsearched } = await findRemovedWordPlaces(await load(SECRET_EVERYWHERE), [SECRET], PDFLib);
  assert.deepEqual(unsearched, []);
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
  for (const { words } of places) assert.deepEqual(words, [SECRET]);
  // The places are real: the tools of others find the word in each.
  const path = writeScratch(SECRET_EVERYWHERE, "secret.pdf");
  const info = run("pdfinfo", [path]);
  for (const key of ["Title", "Subject"]) assert.match(info, new RegExp(`${key}:.*${SECRET}`));
  assert.match(info, new RegExp(`Keywords:.*${SECRET}`, "i"));
  assert.match(run("pdfinfo", ["-meta", path]), new RegExp(`Statement for ${SECRET}`));
  assert.match(run("mutool", ["show", path, "outline"]), new RegExp(`Letter to ${SECRET}`));
  assert.match(run("pdfdetach", ["-list", path]), /zanzibar-notes\.txt/);
  const saved = writeScratch(new Uint8Array(), "attached.txt");
  run("pdfdetach", ["-save", "1", "-o", saved, path]);
  assert.match(readFileSync(saved, "latin1"), new RegExp(SECRET));

  const sentence = removedWordPlacesSentence({ places, unsearched });
  assert.match(
    sentence,
    /^Words you redacted still stand elsewhere in the exported file: the document's Title \("Zanzibar"\);/,
  );
  assert.match(sentence, /the XMP metadata/);
  assert.match(sentence, /bookmark "Letter to Zanzibar"/);
  assert.match(sentence, /Nothing else was removed/);
});

test("whole words only, any case; short words and words not there find nothing", async () => {
  const pdfDoc = await load(SECRET_EVERYWHERE);
  const cases = [
    [["zanzibar"], 8],
    [["Zanzib"], 0],
    [["Zanzibarian"], 0],
    [["Ask"], 0],
    [["sign"], 1],
    [["statement"], 3],
  ];
  for (const [words, count] of cases) {
    const { places } = await findRemovedWordPlaces(pdfDoc, words, PDFLib);
    assert.equal(places.length, count, words.join());
  }
  assert.equal(removedWordPlacesSentence({ places: [], unsearched: [] }), "");
});

test("form fields and FileAttachment annotations are read; an attachment past the bound is named as not searched", async () => {
  const pdfDoc = await PDFLib.PDFDocument.create();
  const page = pdfDoc.addPage([300, 300]);
  const field = pdfDoc.getForm().createTextField("holder.name");
  field.setText(`Mr ${SECRET}`);
  field.addToPage(page, { x: 10, y: 10, width: 100, height: 20 });
  const { context } = pdfDoc;
  const huge = context.register(
    PDFLib.PDFRawStream.of(
      context.obj({ Type: "EmbeddedFile", Filter: "FlateDecode" }),
      deflateSync(Buffer.alloc(MAX_SEARCHED_STREAM_BYTES + 1024, 0x41)),
    ),
  );
  const spec = context.obj({ Type: "Filespec", F: PDFLib.PDFString.of("big.bin"), EF: { F: huge } });
  const attachment = context.register(
    context.obj({ Type: "Annot", Subtype: "FileAttachment", Rect: [200, 200, 220, 220], FS: spec }),
  );
  page.node.addAnnot(attachment);
  const reloaded = await load(await pdfDoc.save());
  const answer = await findRemovedWordPlaces(reloaded, [SECRET], PDFLib);
  assert.deepEqual(
    answer.places.map(({ place }) => place),
    ['form field "holder.name"'],
  );
  assert.deepEqual(answer.unsearched, ['the contents of embedded file "big.bin"']);
  assert.match(
    removedWordPlacesSentence(answer),
    /could not be searched whole for the redacted words: the contents of embedded file "big\.bin"/,
  );
});

test("many places: eight named with at most three words, the rest counted", () => {
  const places = Array.from({ length: 11 }, (_, index) => ({
    place: `bookmark "b${index}"`,
    words: ["Alpha", "Bravo", "Charlie", "Delta", "Echo"],
  }));
  const sentence = removedWordPlacesSentence({ places, unsearched: [] });
  assert.match(sentence, /bookmark "b0" \("Alpha", "Bravo", "Charlie" and 2 more\)/);
  assert.match(sentence, /bookmark "b7"/);
  assert.doesNotMatch(sentence, /bookmark "b8"/);
  assert.match(sentence, /and 3 more places\./);
});
