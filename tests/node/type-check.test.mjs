// The type check's reading of tsc, its list of the page's known errors, the
// folders checked with null checks, and the generated window declaration.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  NULL_CHECKED_FOLDERS,
  compareWithKnown,
  errorsInFolders,
  knownListOf,
  parseTscErrors,
} from "../../scripts/check-types.mjs";
import { typeOfRow, windowTypesSource } from "../../scripts/generate-window-types.mjs";
import { PUBLISHED_NAMES } from "../../public/js/wiring/published.js";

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

test("only the errors of the null-checked folders count in the second page check", () => {
  const at = (file) => ({ file, line: 1, code: "TS18047", message: "'x' is possibly 'null'." });
  const errors = [
    at("public/js/export/a.js"),
    at("public/js/exports/b.js"),
    at("public/js/tools/c.js"),
    at("public/js/pii/d/e.js"),
  ];
  assert.deepEqual(errorsInFolders(errors, NULL_CHECKED_FOLDERS), [errors[0], errors[3]]);
});

test("every published name is typed from its owner's export, never any", () => {
  const text = windowTypesSource(PUBLISHED_NAMES);
  assert.doesNotMatch(text, /:\s*any\b/);
  const declared = [...text.matchAll(/^(?:declare var | {2})(\w+): (.+);$/gm)].map(([, name, type]) => [name, type]);
  const own = PUBLISHED_NAMES.filter(
    (row) =>
      row.name !== "__QUILLSPAN_TEST__" &&
      !["desktop-bridge.js", "notifications.js", "theme-boot.js"].includes(row.owner),
  );
  assert.equal(new Set(declared.map(([name]) => name)).size, new Set(own.map((row) => row.name)).size);
  const types = new Map(declared);
  // A plain export, a re-export followed to its module, a getter's answer and a member of an exported object.
  assert.equal(types.get("addBlankPage"), 'typeof import("../pages/blank-page.js").addBlankPage');
  assert.equal(types.get("executeSplit"), 'typeof import("../export/split/execute-split.js").executeSplit');
  assert.equal(types.get("currentZoom"), 'ReturnType<typeof import("../state/view-state.js").getCurrentZoom>');
  assert.equal(
    types.get("generatePDF"),
    'typeof import("../export/index.js").PUBLISHED_EXPORT_FUNCTIONS["generatePDF"]',
  );
});

test("a published name that no module exports, or that its owner wraps, fails the generator", () => {
  const row = (name, owner) => ({ name, owner, kind: "function", scope: "window", source: null, lazy: false });
  assert.throws(() => typeOfRow(row("noSuchFunction", "pages/index.js")), /pages\/index\.js publishes noSuchFunction/);
  assert.throws(() => typeOfRow(row("setDocumentToolsEnabled", "shell/index.js")), /as a function of its own/);
});
