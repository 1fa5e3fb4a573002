// The page's modules form layers by folder: a module imports only from its
// own folder or from a folder ranked lower, so the folder graph of
// public/js has no cycle. Elements and fonts sit at the bottom, the export
// and the shell at the top, the start-up module and its start screen's
// early handlers above everything.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const PAGE_JS = resolve(dirname(fileURLToPath(import.meta.url)), "../../public/js");

// Lower ranks are imported by higher ones, never the other way round.
const FOLDER_RANKS = Object.freeze({
  elements: 0,
  fonts: 0,
  wiring: 0,
  state: 1,
  render: 2,
  view: 3,
  interaction: 4,
  tools: 5,
  pages: 6,
  history: 7,
  editing: 8,
  document: 9,
  pii: 9,
  export: 10,
  search: 10,
  forms: 11,
  shell: 11,
  recognition: 11,
  conversions: 11,
  inspection: 11,
  tables: 11,
  signing: 12,
  automation: 13,
  "start-up": 13,
  ".": 14,
});

const IMPORT_PATTERN = /\b(?:import|export)\s[^"';]*?\bfrom\s*["']([^"']+)["']|\bimport\s*\(\s*["']([^"']+)["']\s*\)|\bimport\s*["']([^"']+)["']/g;

/** The relative specifiers a module's source imports (static, re-export, dynamic, bare side effect). */
function importedSpecifiers(source) {
  return [...source.matchAll(IMPORT_PATTERN)].map((match) => match[1] ?? match[2] ?? match[3])
    .filter((specifier) => specifier.startsWith("."));
}

function pageModules(folder = PAGE_JS) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return pageModules(path);
    return entry.name.endsWith(".js") && !entry.name.includes(".min.") ? [path] : [];
  });
}

/** The top folder of a module under public/js ("." for the files at its root). */
function folderOf(path) {
  const parts = relative(PAGE_JS, path).split(sep);
  return parts.length > 1 ? parts[0] : ".";
}

/** Every import between two folders: {from, to, fromFile, toFile}. */
function folderImports() {
  return pageModules().flatMap((file) => importedSpecifiers(readFileSync(file, "utf8")).map((specifier) => {
    const target = resolve(dirname(file), specifier);
    return { from: folderOf(file), to: folderOf(target), fromFile: relative(PAGE_JS, file), toFile: relative(PAGE_JS, target) };
  })).filter((edge) => edge.from !== edge.to);
}

/** A cycle of folders in `edges` as a list [a, b, ..., a], or null. */
function findFolderCycle(edges) {
  const next = new Map();
  for (const { from, to } of edges) next.set(from, new Set([...(next.get(from) ?? []), to]));
  const state = new Map();
  const path = [];
  function visit(folder) {
    state.set(folder, "open");
    path.push(folder);
    for (const target of next.get(folder) ?? []) {
      if (state.get(target) === "open") return [...path.slice(path.indexOf(target)), target];
      if (!state.has(target)) {
        const cycle = visit(target);
        if (cycle) return cycle;
      }
    }
    path.pop();
    state.set(folder, "done");
    return null;
  }
  for (const folder of next.keys()) {
    if (!state.has(folder)) {
      const cycle = visit(folder);
      if (cycle) return cycle;
    }
  }
  return null;
}

test("the import reader sees static, re-exported, dynamic and bare imports", () => {
  const source = [
    'import { a } from "./a.js";',
    'import {\n  b,\n} from "../b/b.js";',
    'export { c } from "./c.js";',
    'const d = await import("../d.js");',
    'import "./e.js";',
    'import { f } from "pdf-lib";',
  ].join("\n");
  assert.deepEqual(importedSpecifiers(source), ["./a.js", "../b/b.js", "./c.js", "../d.js", "./e.js"]);
});

test("the cycle finder reports a cycle of folders and passes a layered graph", () => {
  const edge = (from, to) => ({ from, to });
  assert.deepEqual(findFolderCycle([edge("view", "render"), edge("render", "state"), edge("state", "view")]),
    ["view", "render", "state", "view"]);
  assert.equal(findFolderCycle([edge("view", "render"), edge("view", "state"), edge("render", "state")]), null);
});

test("every folder of the page's modules has a rank", () => {
  const folders = new Set(pageModules().map(folderOf));
  assert.ok(folders.size > 10, `only ${folders.size} folders found under ${PAGE_JS}`);
  assert.deepEqual([...folders].filter((folder) => !Object.hasOwn(FOLDER_RANKS, folder)).sort(), []);
});

test("imports between folders point down the ranks, so no cycle runs between folders", () => {
  const edges = folderImports();
  // The start-up module reaches every feature: the reader must see those imports.
  assert.ok(edges.some((edge) => edge.fromFile === "editor.js" && edge.to === "document"), "start-up imports not seen");
  const upward = edges.filter(({ from, to }) => !(FOLDER_RANKS[to] < FOLDER_RANKS[from]))
    .map(({ fromFile, toFile }) => `${fromFile} -> ${toFile}`);
  assert.deepEqual(upward, []);
  assert.equal(findFolderCycle(edges), null);
});
