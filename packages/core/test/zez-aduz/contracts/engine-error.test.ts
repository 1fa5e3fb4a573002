import assert from "node:assert/strict";
import { test } from "node:test";
import {
  describeEngineFailure,
  PdfEngineError,
  UNNAMED_FAILURE_MESSAGE,
} from "../../../src/zez-aduz/contracts/engine-error";

test("an engine error keeps its sentence as the message and carries the location beside it", () => {
  const sentence = "Page 3 is unsupported: font /F1 has no usable encoding.";
  const error = new PdfEngineError(sentence, { pageNumber: 3, objectRef: "12 0 R", offset: 4096 });
  assert.equal(error.message, sentence);
  assert.equal(String(error), `PdfEngineError: ${sentence}`);
  assert.ok(error instanceof Error);
  assert.deepEqual([error.pageNumber, error.objectRef, error.offset], [3, "12 0 R", 4096]);
  assert.deepEqual(error.location, { pageNumber: 3, objectRef: "12 0 R", offset: 4096 });
  const bare = new PdfEngineError("XFA/hybrid forms are not supported by zez-aduz text rewrite yet.");
  assert.deepEqual(bare.location, {});
  assert.equal(Object.hasOwn(bare, "pageNumber"), false);
  assert.deepEqual(new PdfEngineError("x", { offset: 0 }).location, { offset: 0 });
});

test("a failure's text is never empty", () => {
  const nullPrototype = Object.create(null) as object;
  const cases: [unknown, string][] = [
    [new Error("Missing PDF data or rectangles."), "Missing PDF data or rectangles."],
    [new TypeError("x is not a function"), "x is not a function"],
    ["Failed to load PDF data: HTTP 404", "Failed to load PDF data: HTTP 404"],
    [42, "42"],
    [new Error(""), UNNAMED_FAILURE_MESSAGE],
    [new Error("   "), UNNAMED_FAILURE_MESSAGE],
    ["", UNNAMED_FAILURE_MESSAGE],
    [undefined, UNNAMED_FAILURE_MESSAGE],
    [null, UNNAMED_FAILURE_MESSAGE],
    [nullPrototype, UNNAMED_FAILURE_MESSAGE],
  ];
  for (const [thrown, expected] of cases) assert.equal(describeEngineFailure(thrown), expected, String(expected));
});
