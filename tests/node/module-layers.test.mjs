// The page's modules form layers by folder: a module imports only from its
// own folder or from a folder ranked lower, so the folder graph of
// public/js has no cycle. Elements and fonts sit at the bottom, the export
// and the shell at the top, the start-up module and its start screen's
// early handlers above everything. Files import each other in no cycle
// either, and `window` is no second wiring: a module never reads back
// through `window`, `globalThis`, `self` or an alias of them a name that
// one of ours publishes there or a classic script's name, never uses a
// computed key there, and never writes there (one installer does).
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { CLASSIC_SCRIPTS as CLASSIC_SCRIPT_NAMES, PUBLISHED_NAMES, isLater } from "../../public/js/wiring/published.js";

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

const CORE_SRC = resolve(PAGE_JS, "../../packages/core/src");

/** The import graph of packages/core/src (type-only imports included): file -> the files it imports. */
function coreImports() {
  const files = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (/\.ts$/.test(entry.name) && !entry.name.endsWith(".d.ts")) files.push(path);
    }
  };
  walk(CORE_SRC);
  const known = new Set(files);
  const resolveTs = (from, specifier) => {
    const base = resolve(dirname(from), specifier);
    return [base, `${base}.ts`, join(base, "index.ts")].find((candidate) => known.has(candidate));
  };
  return new Map(
    files.map((file) => [
      relative(CORE_SRC, file),
      new Set(
        importedSpecifiers(readFileSync(file, "utf8"))
          .map((specifier) => resolveTs(file, specifier))
          .filter(Boolean)
          .map((target) => relative(CORE_SRC, target)),
      ),
    ]),
  );
}

test("no file of the core and its engines imports itself back through a cycle of imports, types included", () => {
  const graph = coreImports();
  assert.ok(graph.get("conversions/docx-layout.ts")?.has("conversions/docx-scripts.ts"), "the core's imports not seen");
  assert.deepEqual(fileCycles(graph), []);
});

// The window and its aliases: a variable or parameter initialised or
// defaulted to `window`, `globalThis`, `self` or to another alias.
const WINDOW_WORDS = ["window", "globalThis", "self"];
const NAME = "[A-Za-z_$][\\w$]*";

function withoutComments(source) {
  return source.replace(/\/\*[\s\S]*?\*\//g, "").replace(/(^|[^:\\])\/\/.*$/gm, "$1");
}

/** The names `code` binds to the window, directly or through another alias. */
function windowAliases(code) {
  const aliases = new Set();
  for (let grew = true; grew;) {
    grew = false;
    const target = [...WINDOW_WORDS, ...aliases].join("|");
    const binding = new RegExp(`(?<![\\w$.])(${NAME})\\s*=\\s*(?:${target})(?![\\w$.\\[(])`, "g");
    for (const [, name] of code.matchAll(binding)) {
      if (!aliases.has(name) && !WINDOW_WORDS.includes(name)) {
        aliases.add(name);
        grew = true;
      }
    }
  }
  return aliases;
}

const ASSIGNED = String.raw`\s*(?:=(?!=)|\+=|-=|\?\?=|\|\|=|&&=|\+\+|--)`;

/**
 * What `source` does with the window and its aliases: `reads` (the names
 * read, dotted or by a string key), `computed` (accesses by a computed key)
 * and `writes` (assignments, deletes, Object.assign and defineProperty onto
 * them).
 */
function windowUses(source) {
  const code = withoutComments(source);
  const host = `(?<![\\w$.])(?:${[...WINDOW_WORDS, ...windowAliases(code)].join("|")})`;
  const reads = [
    ...code.matchAll(
      new RegExp(`(?<!\\bdelete\\s+)${host}\\s*(?:\\?\\.|\\.)\\s*(${NAME})(?![\\w$])(?!${ASSIGNED})`, "g"),
    ),
    ...code.matchAll(new RegExp(`${host}\\s*(?:\\?\\.)?\\[\\s*["'](${NAME})["']\\s*\\](?!${ASSIGNED})`, "g")),
  ].map((match) => match[1]);
  // `const { name, other: alias } = window`, the window perhaps in brackets (a type cast).
  const destructured = new RegExp(
    `\\b(?:const|let|var)\\s*\\{([^}]*)\\}\\s*=\\s*\\(?\\s*${host.replace("(?<![\\w$.])", "")}\\b`,
    "g",
  );
  for (const [, keys] of code.matchAll(destructured))
    for (const key of keys.split(",")) if (key.trim()) reads.push(key.trim().split(/\s*[:=]\s*/)[0]);
  const computed = [...code.matchAll(new RegExp(`${host}\\s*(?:\\?\\.)?\\[\\s*(?!["']${NAME}["']\\s*\\])`, "g"))]
    .length;
  const writes = [
    ...code.matchAll(new RegExp(`${host}\\s*(?:\\.\\s*${NAME}|\\[[^\\]]*\\])${ASSIGNED}`, "g")),
    ...code.matchAll(
      new RegExp(
        `\\b(?:Object\\.(?:assign|defineProperty|defineProperties)|Reflect\\.(?:set|defineProperty|deleteProperty))\\(\\s*${host}\\b`,
        "g",
      ),
    ),
    ...code.matchAll(new RegExp(`\\bdelete\\s+${host}\\s*[.\\[]`, "g")),
  ].length;
  return { reads, computed, writes };
}

// The page's classic scripts publish through their top-level declarations
// and cannot be imported: the host bridge, the notifications and the dialog
// backdrops.
const CLASSIC_SCRIPTS = new Set(CLASSIC_SCRIPT_NAMES);
// The one module that reads the classic scripts' names, and the one that writes the window.
const CLASSIC_READER = "wiring/classic-globals.js";
const WINDOW_WRITER = "wiring/window-writer.js";

/** Every name a module of ours publishes on the window (the features to come included: their owners will be modules). */
const MODULE_OWNED = new Set(
  PUBLISHED_NAMES.filter((row) => isLater(row) || !CLASSIC_SCRIPTS.has(row.owner)).map((row) => row.name),
);
const CLASSIC_OWNED = new Set(PUBLISHED_NAMES.filter((row) => CLASSIC_SCRIPTS.has(row.owner)).map((row) => row.name));

// What remains, by file, in the folders whose modules still read the window
// (the export and automation): each count may only shrink. A module that
// reads one of our names through the window or an alias anew, by a
// computed key, or writes to the window, fails.
const KNOWN_WINDOW_USES = Object.freeze(
  JSON.parse(readFileSync(new URL("./wiring/known-window-uses.json", import.meta.url), "utf8")),
);

/** The forbidden uses of the window, by file: {file: {"read name" | "computed" | "write": count}}. */
function forbiddenWindowUses() {
  const uses = {};
  for (const file of pageModules()) {
    const name = relative(PAGE_JS, file).split(sep).join("/");
    if (CLASSIC_SCRIPTS.has(name)) continue;
    const { reads, computed, writes } = windowUses(readFileSync(file, "utf8"));
    const counts = {};
    const count = (key, by = 1) => {
      if (by > 0) counts[key] = (counts[key] ?? 0) + by;
    };
    for (const read of reads) {
      if (MODULE_OWNED.has(read) || (CLASSIC_OWNED.has(read) && name !== CLASSIC_READER)) count(`read ${read}`);
    }
    count("computed", computed);
    if (name !== WINDOW_WRITER) count("write", writes);
    if (Object.keys(counts).length > 0) uses[name] = counts;
  }
  return uses;
}

test("the window finder sees reads through the window and its aliases, computed keys and writes, and skips comments", () => {
  const source = [
    "const a = window.alpha;",
    "globalThis.beta?.();",
    "if (self.gamma === 1) {}",
    'window["delta"](1);',
    "window.epsilon = 2;",
    "// window.zeta",
    "/* globalThis.eta */",
    "const url = 'https://example.org'; window.theta",
    "function f(root = globalThis, { host: page = window } = {}) { const w = root; w.iota(); page.kappa; }",
    "const notAlias = globalThis.document; notAlias.lambda;",
    "globalThis[key](); self?.[key2];",
    "Object.assign(window, {}); Object.defineProperty(root, 'x', {}); delete self.y; root.z ??= 1;",
    "if (w === window) {}",
    "const { mu, nu: renamed } = /** @type {any} */ (window);",
  ].join("\n");
  const { reads, computed, writes } = windowUses(source);
  assert.deepEqual(reads.sort(), ["alpha", "beta", "delta", "document", "gamma", "iota", "kappa", "mu", "nu", "theta"]);
  assert.equal(computed, 2);
  assert.equal(writes, 5);
});

test("no module reads one of our names or a classic script's through the window or an alias, by a computed key, or writes there", () => {
  const uses = forbiddenWindowUses();
  assert.ok(MODULE_OWNED.has("generatePDF") && !MODULE_OWNED.has("showToast"), "module-owned names not told apart");
  assert.ok(CLASSIC_OWNED.has("showToast"), "classic names not seen");
  const added = Object.entries(uses).flatMap(([file, counts]) =>
    Object.entries(counts)
      .filter(([key, count]) => count > (KNOWN_WINDOW_USES[file]?.[key] ?? 0))
      .map(([key, count]) => `${file}: ${key} (${count})`),
  );
  assert.deepEqual(added, []);
  // A use that went away leaves the list too, so that it cannot come back unseen.
  const gone = Object.entries(KNOWN_WINDOW_USES).flatMap(([file, counts]) =>
    Object.entries(counts)
      .filter(([key, count]) => count > (uses[file]?.[key] ?? 0))
      .map(([key, count]) => `${file}: ${key} (${count} known, ${uses[file]?.[key] ?? 0} now)`),
  );
  if (process.env.QUILLSPAN_WRITE_KNOWN_WINDOW_USES) {
    writeFileSync(new URL("./wiring/known-window-uses.json", import.meta.url), `${JSON.stringify(uses, null, 2)}\n`);
  }
  assert.deepEqual(gone, [], "shrink tests/node/wiring/known-window-uses.json (QUILLSPAN_WRITE_KNOWN_WINDOW_USES=1)");
  // What is still known lies in the export and automation alone, whose modules are not yet rid of it.
  assert.deepEqual(
    Object.keys(KNOWN_WINDOW_USES).filter((file) => !/^(export|automation)\//.test(file)),
    [],
  );
});
