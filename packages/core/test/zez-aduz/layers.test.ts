import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import ts from "typescript";

const ENGINE_ROOT = fileURLToPath(new URL("../../src/zez-aduz/", import.meta.url));

// The engine's layers, lowest first. A module may import its own folder and
// any folder of a lower rank; folders of one rank (the drivers) never import
// each other, so only a driver combines engines. `contracts` holds the
// records and error type every layer may use and imports nothing above it.
// `images` (colour spaces and conversions of image samples) sits below the
// fonts, so the redaction and the optimizer read image colours alike.
// `edit` (show-operation rewrites and line shifts) sits between `text` and
// the drivers, so both the rewrite and the redaction driver reuse it.
const LAYER_RANKS: Readonly<Record<string, number>> = {
  contracts: 0,
  syntax: 1,
  operations: 2,
  streams: 3,
  document: 4,
  images: 4.5,
  fonts: 5,
  text: 6,
  edit: 6.5,
  rewrite: 7,
  redaction: 7,
  optimize: 7,
  // The browser-only modules (canvas rendering and measuring, the byte
  // buffer) and the webview entries of the drivers, above the drivers.
  browser: 8,
};

// Files at the top of the engine folder are bundle entries: they may import
// any layer, and no layer imports them.
const ENTRY_RANK = Number.POSITIVE_INFINITY;

function listTypeScriptFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return listTypeScriptFiles(path);
    return entry.name.endsWith(".ts") ? [path] : [];
  });
}

/** The layer folder of a file under the engine folder; "" for an entry file at the top. */
function layerOf(path: string): string {
  const parts = relative(ENGINE_ROOT, path).split(sep);
  return parts.length === 1 ? "" : parts[0];
}

function rankOf(layer: string): number | undefined {
  return layer === "" ? ENTRY_RANK : LAYER_RANKS[layer];
}

/** Every module specifier of a file: static imports, re-exports, `import type` and dynamic `import("...")`. */
function importSpecifiers(source: string): string[] {
  return ts.preProcessFile(source, true, true).importedFiles.map((file) => file.fileName);
}

/**
 * The layer rule broken by one import, or undefined when it holds. `from` is
 * the importing file, `specifier` as written; package imports always hold.
 */
function layerViolation(from: string, specifier: string): string | undefined {
  if (!specifier.startsWith(".")) return undefined;
  const target = resolve(dirname(from), specifier);
  const where = `${relative(ENGINE_ROOT, from)} imports "${specifier}"`;
  if (relative(ENGINE_ROOT, target).startsWith("..")) return `${where}, outside the engine folder`;
  const fromLayer = layerOf(from);
  const toLayer = layerOf(target);
  if (fromLayer === toLayer) return undefined;
  const fromRank = rankOf(fromLayer);
  const toRank = rankOf(toLayer);
  if (toRank === undefined) return `${where}, a folder with no rank`;
  if (fromRank === undefined) return `${relative(ENGINE_ROOT, from)} lies in a folder with no rank`;
  if (toRank > fromRank)
    return `${where}, which points up from ${fromLayer || "the entries"} to ${toLayer || "an entry"}`;
  if (toRank === fromRank) return `${where}, a sibling layer of the same rank`;
  return undefined;
}

test("every engine file lies in a ranked layer folder or is a bundle entry at the top", () => {
  const unranked = listTypeScriptFiles(ENGINE_ROOT)
    .filter((path) => rankOf(layerOf(path)) === undefined)
    .map((path) => relative(ENGINE_ROOT, path));
  assert.deepEqual(unranked, []);
});

test("no engine import points up a layer, sideways to a sibling driver, or into an entry", () => {
  const files = listTypeScriptFiles(ENGINE_ROOT);
  assert.ok(files.length >= 18, `found only ${files.length} engine files`);
  const violations = files.flatMap((path) =>
    importSpecifiers(readFileSync(path, "utf8"))
      .map((specifier) => layerViolation(path, specifier))
      .filter((violation): violation is string => violation !== undefined),
  );
  assert.deepEqual(violations, []);
});

test("the rule reads every import form and judges each direction", () => {
  const source = [
    'import { a } from "../syntax/tokenizer";',
    'import type { B } from "../text/collect";',
    'export { c } from "./sibling";',
    'export * from "../fonts/codec";',
    'const d = await import("../rewrite/driver");',
    'import "pako";',
  ].join("\n");
  assert.deepEqual(importSpecifiers(source), [
    "../syntax/tokenizer",
    "../text/collect",
    "./sibling",
    "../fonts/codec",
    "../rewrite/driver",
    "pako",
  ]);
  const cases: [string, string, boolean][] = [
    ["fonts/codec.ts", "../syntax/tokenizer", true],
    ["fonts/codec.ts", "./cmap", true],
    ["fonts/codec.ts", "../text/collect", false],
    ["syntax/tokenizer.ts", "../contracts/engine-error", true],
    ["contracts/engine-error.ts", "../syntax/latin1", false],
    ["redaction/driver.ts", "../text/collect", true],
    ["redaction/driver.ts", "../rewrite/driver", false],
    ["redaction/driver.ts", "../edit/show-rewrite", true],
    ["edit/show-rewrite.ts", "../text/page-alignment", true],
    ["edit/show-rewrite.ts", "../rewrite/driver", false],
    ["text/collect.ts", "../index", false],
    ["index.ts", "./rewrite/driver", true],
    ["streams/inflate.ts", "pako", true],
    ["streams/inflate.ts", "../../index", false],
    ["streams/inflate.ts", "../nowhere/thing", false],
  ];
  for (const [from, specifier, allowed] of cases) {
    assert.equal(layerViolation(join(ENGINE_ROOT, from), specifier) === undefined, allowed, `${from} -> ${specifier}`);
  }
});
