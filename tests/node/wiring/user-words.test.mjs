// What reaches the user of a failure: an engine's sentence without the
// engines' own name, operation indices, object numbers or parser
// positions; a library's finding of a damaged file as the caller's
// sentence; a program fault as the caller's "unexpected" sentence; every
// other message of ours as it is.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ExportRefusal } from "../../../public/js/export/engine-seams.js";
import { WorkerFailure } from "../../../public/js/export/failure-sentence.js";
import { failureSentence, inUserWords, messageForUser } from "../../../public/js/wiring/user-words.js";

const ENGINE_TEXTS = [
  [
    "Page 2 is unsupported: grouped show operation TJ is not yet rewriteable by zez-aduz.",
    "Page 2 is unsupported: grouped show operation TJ is not yet rewriteable.",
  ],
  [
    'zez-aduz text rewrite could not align text near show op 14 ("Total") on page 3',
    'Text editing could not align text ("Total") on page 3.',
  ],
  [
    "XFA/hybrid forms are not supported by zez-aduz rectangle redaction yet.",
    "XFA/hybrid forms are not supported by redaction yet.",
  ],
  ["zez-aduz rectangle redaction is not ready for this PDF.", "Redaction is not ready for this PDF."],
  [
    "Page 1 is unsupported: Image XObject /Deep is unsupported: BitsPerComponent 16",
    "Page 1 is unsupported: Image XObject /Deep is unsupported: BitsPerComponent 16.",
  ],
  ["The form field 12 0 R has no name (object 12).", "The form field has no name."],
];

test("engine sentences are told without the engines' internal details", () => {
  for (const [text, expected] of ENGINE_TEXTS) assert.equal(inUserWords(text), expected, text);
});

test("only refusals carry their sentence to the user", () => {
  assert.equal(failureSentence(new ExportRefusal("Page 3 cannot be placed")), "Page 3 cannot be placed.");
  assert.equal(
    failureSentence(new WorkerFailure("Redaction Worker Error: x", "zez-aduz redaction found a loop on page 2.")),
    "Redaction found a loop on page 2.",
  );
  assert.equal(failureSentence(new WorkerFailure("Redaction Worker Error: internal")), null);
  assert.equal(failureSentence(new TypeError("Cannot read properties of undefined")), null);
});

const DAMAGED = "cut.pdf is damaged or incomplete.";
const CALLER_CASES = [
  [
    "pdf-lib's parse error",
    new Error("Failed to parse PDF document (line:164 col:1569 offset=4862): Failed to parse invalid PDF object"),
    DAMAGED,
  ],
  [
    "pdf.js's format error",
    Object.assign(new Error("Invalid PDF structure."), { name: "InvalidPDFException" }),
    DAMAGED,
  ],
  ["pdf.js's page tree loop", new Error("Pages tree contains circular reference."), DAMAGED],
  [
    "a program fault",
    new TypeError("page.getViewport is not a function"),
    /unexpected error.*console.*Please try again\.$/u,
  ],
  [
    "our own message",
    new Error("Invalid file type: notes.txt. Please select PDF files only."),
    "Invalid file type: notes.txt. Please select PDF files only.",
  ],
  ["an engine refusal", new ExportRefusal("zez-aduz optimize cannot read page 4"), "Compression cannot read page 4."],
];

test("a caller's message names the damage, hides program faults and keeps our own texts", () => {
  for (const [name, error, expected] of CALLER_CASES) {
    const told = messageForUser(error, { damaged: DAMAGED });
    if (expected instanceof RegExp) assert.match(told, expected, name);
    else assert.equal(told, expected, name);
    assert.doesNotMatch(told, /line:\d|offset=|zez-aduz|TypeError|\d+ 0 R/u, name);
  }
});
