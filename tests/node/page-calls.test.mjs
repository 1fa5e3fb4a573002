// The checks of the page's calls for missing arguments (a parameter with a
// default, a rest parameter and one marked optional in JSDoc may be left
// out; any other parameter up to the last such one must be passed) and of
// its reads of names the window does not have.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import ts from "typescript";
import { callsWithMissingArguments, unknownWindowNames } from "../../scripts/check-page-calls.mjs";

const OWNER = `
export function place(box, page, { zoom } = {}) { return [box, page, zoom]; }
/** @param {string} name @param {number} [size] */
export function label(name, size) { return [name, size]; }
export function redact(getWorker, input, pages, { engineMode }) { return [getWorker, input, pages, engineMode]; }
export function collect(first, ...rest) { return [first, rest]; }
`;
const CALLER = `
import { collect, label, place, redact } from "./owner.js";
place(1, 2);
place(1);
label("a");
redact(() => null, new Uint8Array());
redact(() => null, new Uint8Array(), [], { engineMode: "next" });
collect(1);
const parts = [1, 2];
place(...parts);
`;

test("a call that leaves out a needed argument is found; defaults, rest, optional ones and spreads are not", () => {
  const folder = mkdtempSync(join(tmpdir(), "call-arguments-"));
  try {
    writeFileSync(join(folder, "owner.js"), OWNER);
    writeFileSync(join(folder, "caller.js"), CALLER);
    const program = ts.createProgram({
      rootNames: [join(folder, "owner.js"), join(folder, "caller.js")],
      options: {
        allowJs: true,
        checkJs: true,
        noEmit: true,
        module: ts.ModuleKind.ESNext,
        target: ts.ScriptTarget.ES2022,
      },
    });
    const found = callsWithMissingArguments(program, `${folder}/`);
    assert.deepEqual(
      found.map(({ line, message }) => [line, message]),
      [
        [4, "Expected at least 2 arguments to place, but got 1."],
        [6, "Expected at least 4 arguments to redact, but got 2."],
      ],
    );
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

const READER = `
export function report(root = globalThis) {
  root.emitReport?.({});
  root.emitRepotr?.({});
  globalThis.emitReport();
  window.emitRepotr();
  return window.document.title;
}
`;

test("a name read from the window, the global object or a parameter of their type must be one they have", () => {
  const folder = mkdtempSync(join(tmpdir(), "window-names-"));
  try {
    writeFileSync(join(folder, "reader.js"), READER);
    writeFileSync(join(folder, "published.d.ts"), "declare var emitReport: (report: object) => void;\n");
    const program = ts.createProgram({
      rootNames: [join(folder, "reader.js"), join(folder, "published.d.ts")],
      options: { allowJs: true, checkJs: true, noEmit: true, lib: ["lib.es2022.d.ts", "lib.dom.d.ts"], types: [] },
    });
    assert.deepEqual(
      unknownWindowNames(program, `${folder}/`).map(({ line, message }) => [line, message]),
      [
        [4, "emitRepotr is no name of the window (root)."],
        [6, "emitRepotr is no name of the window (window)."],
      ],
    );
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
