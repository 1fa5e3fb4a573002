// The type check's reading of tsc and its list of the page's known errors.
import { test } from "node:test";
import assert from "node:assert/strict";
import { compareWithKnown, knownListOf, parseTscErrors } from "../../scripts/check-types.mjs";

const OUTPUT = [
  "public/js/a.js(3,5): error TS2339: Property 'value' does not exist on type 'HTMLElement'.",
  "public/js/a.js(9,1): error TS2339: Property 'value' does not exist on type 'HTMLElement'.",
  "  a continuation line of the message",
  "public/js/b.js(1,2): error TS2554: Expected 1 arguments, but got 2.",
  "Found 3 errors.",
].join("\n");

test("tsc's errors are read with their file, line, code and first message line", () => {
  assert.deepEqual(parseTscErrors(OUTPUT), [
    {
      file: "public/js/a.js",
      line: 3,
      code: "TS2339",
      message: "Property 'value' does not exist on type 'HTMLElement'.",
    },
    {
      file: "public/js/a.js",
      line: 9,
      code: "TS2339",
      message: "Property 'value' does not exist on type 'HTMLElement'.",
    },
    { file: "public/js/b.js", line: 1, code: "TS2554", message: "Expected 1 arguments, but got 2." },
  ]);
});

test("an error past the known count fails, a moved one does not, a fixed one is reported", () => {
  const errors = parseTscErrors(OUTPUT);
  const known = knownListOf(errors);
  assert.deepEqual(
    known.map((entry) => entry.count),
    [2, 1],
  );
  assert.deepEqual(
    compareWithKnown(
      errors.map((error) => ({ ...error, line: error.line + 40 })),
      known,
    ),
    { added: [], gone: [] },
  );
  const third = { ...errors[0], line: 50 };
  assert.deepEqual(compareWithKnown([...errors, third], known).added, [third]);
  const other = { ...errors[2], file: "public/js/c.js" };
  assert.deepEqual(compareWithKnown([errors[0], errors[1], other], known), { added: [other], gone: [known[1]] });
});

test("a known error whose count of missing members moved is still the known error; another message is not", () => {
  const lacking = (count) => ({
    file: "public/js/s.js",
    line: 7,
    code: "TS2740",
    message: `Type '{ document: Document; }' is missing the following properties from type 'typeof globalThis': globalThis, eval, and ${count} more.`,
  });
  const known = knownListOf([lacking(1153)]);
  assert.deepEqual(compareWithKnown([lacking(1152)], known), { added: [], gone: [] });
  const other = { ...lacking(1152), message: "Type '{ window: Window; }' is missing the following properties." };
  assert.deepEqual(compareWithKnown([other], known).added, [other]);
});
