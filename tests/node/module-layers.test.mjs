// The page's modules form layers by folder: a module imports only from its
// own folder or from a folder ranked lower, so the folder graph of
// public/js has no cycle. Elements and fonts sit at the bottom, the export
// and the shell at the top, the start-up module and its start screen's
// early handlers above everything. Files import each other in no cycle
// either, and `window` is no second wiring: a module never reads back
// through `window` or `globalThis` a name that one of ours publishes there.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { PUBLISHED_NAMES, isLater } from "../../public/js/wiring/published.js";

const PAGE_JS = resolve(dirname(fileURLToPath(import.meta.url)), "../../public/js");

// Lower ranks are imported by higher ones, never the other way round.
const FOLDER_RANKS = Object.freeze({
  // The wiring and the small helpers at the root import nothing, so every folder may import them.
  wiring: -1,
  leaves: -1,
  elements: 0,
  fonts: 0,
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

const IMPORT_PATTERN =
  /\b(?:import|export)\s[^"';]*?\bfrom\s*["']([^"']+)["']|\bimport\s*\(\s*["']([^"']+)["']\s*\)|\bimport\s*["']([^"']+)["']/g;

/** The relative specifiers a module's source imports (static, re-export, dynamic, bare side effect). */
function importedSpecifiers(source) {
  return [...source.matchAll(IMPORT_PATTERN)]
    .map((match) => match[1] ?? match[2] ?? match[3])
    .filter((specifier) => specifier.startsWith("."));
}

function pageModules(folder = PAGE_JS) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return pageModules(path);
    return entry.name.endsWith(".js") && !entry.name.includes(".min.") ? [path] : [];
  });
}

// Helpers at the root of public/js that import nothing, ranked with the wiring.
const ROOT_LEAVES = new Set(["dom.js", "bytes.js", "served-paths.js"]);

/** The top folder of a module under public/js ("." for the files at its root, "leaves" for the helpers there). */
function folderOf(path) {
  const parts = relative(PAGE_JS, path).split(sep);
  if (parts.length === 1 && ROOT_LEAVES.has(parts[0])) return "leaves";
  return parts.length > 1 ? parts[0] : ".";
}

/** Every import between two folders: {from, to, fromFile, toFile}. */
function folderImports() {
  return pageModules()
    .flatMap((file) =>
      importedSpecifiers(readFileSync(file, "utf8")).map((specifier) => {
        const target = resolve(dirname(file), specifier);
        return {
          from: folderOf(file),
          to: folderOf(target),
          fromFile: relative(PAGE_JS, file),
          toFile: relative(PAGE_JS, target),
        };
      }),
    )
    .filter((edge) => edge.from !== edge.to);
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
  assert.deepEqual(findFolderCycle([edge("view", "render"), edge("render", "state"), edge("state", "view")]), [
    "view",
    "render",
    "state",
    "view",
  ]);
  assert.equal(findFolderCycle([edge("view", "render"), edge("view", "state"), edge("render", "state")]), null);
});

test("the helpers at the root and the wiring import nothing", () => {
  const importing = pageModules()
    .filter((file) => ["leaves", "wiring"].includes(folderOf(file)))
    .filter((file) => importedSpecifiers(readFileSync(file, "utf8")).length > 0)
    .map((file) => relative(PAGE_JS, file));
  assert.ok(
    pageModules().some((file) => folderOf(file) === "leaves"),
    "no helper at the root found",
  );
  assert.deepEqual(importing, []);
});

test("every folder of the page's modules has a rank", () => {
  const folders = new Set(pageModules().map(folderOf));
  assert.ok(folders.size > 10, `only ${folders.size} folders found under ${PAGE_JS}`);
  assert.deepEqual([...folders].filter((folder) => !Object.hasOwn(FOLDER_RANKS, folder)).sort(), []);
});

test("imports between folders point down the ranks, so no cycle runs between folders", () => {
  const edges = folderImports();
  // The start-up module reaches every feature: the reader must see those imports.
  assert.ok(
    edges.some((edge) => edge.fromFile === "editor.js" && edge.to === "document"),
    "start-up imports not seen",
  );
  const upward = edges
    .filter(({ from, to }) => !(FOLDER_RANKS[to] < FOLDER_RANKS[from]))
    .map(({ fromFile, toFile }) => `${fromFile} -> ${toFile}`);
  assert.deepEqual(upward, []);
  assert.equal(findFolderCycle(edges), null);
});

/** The file-level import graph of the page: Map(file -> Set of files), paths relative to public/js. */
function fileImports() {
  const graph = new Map();
  for (const file of pageModules()) {
    const from = relative(PAGE_JS, file);
    const targets = importedSpecifiers(readFileSync(file, "utf8")).map((specifier) =>
      relative(PAGE_JS, resolve(dirname(file), specifier)),
    );
    graph.set(from, new Set(targets));
  }
  return graph;
}

/** The groups of files that import each other in a cycle (strongly connected, two files or more), each sorted. */
function fileCycles(graph) {
  let counter = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const groups = [];
  function connect(file) {
    index.set(file, counter);
    low.set(file, counter);
    counter += 1;
    stack.push(file);
    onStack.add(file);
    for (const target of graph.get(file) ?? []) {
      if (!index.has(target)) {
        connect(target);
        low.set(file, Math.min(low.get(file), low.get(target)));
      } else if (onStack.has(target)) low.set(file, Math.min(low.get(file), index.get(target)));
    }
    if (low.get(file) !== index.get(file)) return;
    const group = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      group.push(member);
    } while (member !== file);
    if (group.length > 1 || graph.get(file)?.has(file)) groups.push(group.sort());
  }
  for (const file of graph.keys()) if (!index.has(file)) connect(file);
  return groups;
}

test("the cycle finder reports files importing each other and passes a tree", () => {
  const graph = new Map([
    ["a.js", new Set(["b.js"])],
    ["b.js", new Set(["c.js"])],
    ["c.js", new Set(["a.js", "d.js"])],
    ["d.js", new Set()],
    ["e.js", new Set(["e.js"])],
  ]);
  assert.deepEqual(fileCycles(graph).sort(), [["a.js", "b.js", "c.js"], ["e.js"]]);
  assert.deepEqual(
    fileCycles(
      new Map([
        ["a.js", new Set(["b.js", "c.js"])],
        ["b.js", new Set(["c.js"])],
      ]),
    ),
    [],
  );
});

test("no file of the page imports itself back through a cycle of imports", () => {
  const graph = fileImports();
  assert.ok(graph.get("editor.js")?.size > 10, "the start-up module's imports not seen");
  assert.deepEqual(fileCycles(graph), []);
});

// Reads of a global name: `window.X`, `globalThis.X`, `self.X`, or
// `window["X"]`, that are not an assignment to it.
const WINDOW_READ =
  /\b(?:window|globalThis|self)(?:\?\.|\.)([A-Za-z_$][\w$]*)(?![\w$])(?!\s*=[^=])|\b(?:window|globalThis|self)\[\s*["']([A-Za-z_$][\w$]*)["']\s*\](?!\s*=[^=])/g;

/** The global names that `source` reads through window, globalThis or self. */
function windowReads(source) {
  const code = source.replace(/\/\*[\s\S]*?\*\//g, "").replace(/(^|[^:\\])\/\/.*$/gm, "$1");
  return [...code.matchAll(WINDOW_READ)].map((match) => match[1] ?? match[2]);
}

// The page's classic scripts publish through their top-level declarations
// and cannot be imported: the host bridge, the notifications and the dialog
// backdrops.
const CLASSIC_SCRIPTS = new Set([
  "desktop-bridge.js",
  "notifications.js",
  "dialog-backdrops.js",
  "theme-boot.js",
  "url-parse-shim.js",
]);

/** Every name a module of ours publishes on the window (the features to come included: their owners will be modules). */
const MODULE_OWNED = new Set(
  PUBLISHED_NAMES.filter((row) => isLater(row) || !CLASSIC_SCRIPTS.has(row.owner)).map((row) => row.name),
);

// Reads that remain, by file: each list may only shrink. A module that reads
// one of our names through the window anew fails.
const KNOWN_WINDOW_READS = Object.freeze(
  JSON.parse(readFileSync(new URL("./wiring/known-window-reads.json", import.meta.url), "utf8")),
);

/** The reads of module-owned names through the window, by file: {file: [names...]} (sorted, repeated names once). */
function ownNameReads() {
  const reads = {};
  for (const file of pageModules()) {
    const name = relative(PAGE_JS, file);
    if (CLASSIC_SCRIPTS.has(name)) continue;
    const own = [...new Set(windowReads(readFileSync(file, "utf8")).filter((read) => MODULE_OWNED.has(read)))].sort();
    if (own.length > 0) reads[name] = own;
  }
  return reads;
}

test("the window-read finder sees dotted, optional and bracket reads and skips assignments and comments", () => {
  const source = [
    "const a = window.alpha;",
    "globalThis.beta?.();",
    "if (self.gamma === 1) {}",
    'window["delta"](1);',
    "window.epsilon = 2;",
    "// window.zeta",
    "/* globalThis.eta */",
    "const url = 'https://example.org'; window.theta",
  ].join("\n");
  assert.deepEqual(windowReads(source), ["alpha", "beta", "gamma", "delta", "theta"]);
});

test("no module reads a name one of our modules publishes back through window or globalThis", () => {
  const reads = ownNameReads();
  assert.ok(MODULE_OWNED.has("generatePDF") && !MODULE_OWNED.has("showToast"), "module-owned names not told apart");
  const added = Object.entries(reads).flatMap(([file, names]) =>
    names.filter((name) => !(KNOWN_WINDOW_READS[file] ?? []).includes(name)).map((name) => `${file}: window.${name}`),
  );
  assert.deepEqual(added, []);
});
