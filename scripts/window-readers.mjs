// Who reads each name the page publishes on `window`, and from that the
// name's use: "contract" when the documented contract promises it or a
// script of the product reads it (a module of the page, a classic script,
// a script the host injects, the page's markup), "test" when only the tests
// and benches read it, "unread" when nothing does. A read is `window.X`,
// `globalThis.X`, `self.X` or `window["X"]` (or `root.X`, `win.X` where a
// module takes the window as a parameter; `__QUILLSPAN_TEST__.X` for the
// test object); in a file that reads the window
// by a computed name, a string "X" too; in the classic scripts, the host's
// scripts and the tests, where the published names are globals, the bare
// name as well. Run it to print the table by use.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { CLASSIC_SCRIPTS } from "../public/js/wiring/published.js";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "..");

/** The page's classic scripts: their top-level declarations are window properties. */
export { CLASSIC_SCRIPTS };

/** The module that reads the classic scripts' names for the others. */
const CLASSIC_READER = "wiring/classic-globals.js";

// Test files that read every row of the table by its name in the table, not by any name of their own.
const TABLE_READERS = new Set(["tests/page/published.spec.mjs"]);

const WINDOW_READ =
  /\b(?:window|globalThis|self)(?:\?\.|\.)([A-Za-z_$][\w$]*)(?![\w$])(?!\s*=[^=])|\b(?:window|globalThis|self)\[\s*["']([A-Za-z_$][\w$]*)["']\s*\](?!\s*=[^=])/g;
// Modules that take the window as a parameter name it `root` or `win`, or
// bind another name to it (initialised or defaulted to the window).
const WINDOW_PARAMETER_READ = /\b(?:root|win)(?:\?\.|\.)([A-Za-z_$][\w$]*)(?![\w$])(?!\s*=[^=])/g;
const WINDOW_BINDING = /(?<![\w$.])([A-Za-z_$][\w$]*)\s*=\s*(?:window|globalThis|self)(?![\w$.[(])/g;

/** Reads through the names `code` binds to the window. */
function aliasReads(code) {
  const aliases = [...new Set([...code.matchAll(WINDOW_BINDING)].map((match) => match[1]))];
  if (aliases.length === 0) return [];
  const read = new RegExp(
    `(?<![\\w$.])(?:${aliases.join("|")})(?:\\?\\.|\\.)([A-Za-z_$][\\w$]*)(?![\\w$])(?!\\s*=[^=])`,
    "g",
  );
  return [...code.matchAll(read)].map((match) => match[1]);
}
// What only the tests read is published under one object of the window.
const TEST_OBJECT_READ = /\b__QUILLSPAN_TEST__\??\.([A-Za-z_$][\w$]*)(?![\w$])/g;
const COMPUTED_READ = /\b(?:window|globalThis|self)\[\s*[^\s"'\]]/;
const IDENTIFIER = /(?<![\w$.])[A-Za-z_$][\w$]*/g;
const IMPORTED = /\bimport\s*\{([^}]*)\}\s*from\b|\{([^{}]*)\}\s*=\s*await\s+import\s*\(/g;
const STRING = /["'`]([A-Za-z_$][\w$]*)["'`]/g;

/** `source` without its comments (a `//` after a colon, as in a URL, is kept). */
export function withoutComments(source) {
  return source.replace(/\/\*[\s\S]*?\*\//g, "").replace(/(^|[^:\\])\/\/.*$/gm, "$1");
}

/** The global names that `source` reads through window, globalThis or self (assignments are not reads). */
export function windowReads(source) {
  return [...withoutComments(source).matchAll(WINDOW_READ)].map((match) => match[1] ?? match[2]);
}

/**
 * The names `source` may read, as a set. `bare`: the file sees the published
 * names as globals, so a free identifier counts.
 */
export function namesRead(source, { bare = false } = {}) {
  const code = withoutComments(source);
  const names = new Set(windowReads(code));
  for (const pattern of [WINDOW_PARAMETER_READ, TEST_OBJECT_READ]) {
    for (const match of code.matchAll(pattern)) names.add(match[1]);
  }
  for (const name of aliasReads(code)) names.add(name);
  // A name the file imports is the module's own export, not the window's.
  const imported = new Set(
    [...code.matchAll(IMPORTED)].flatMap((match) =>
      (match[1] ?? match[2]).split(",").map((part) =>
        part
          .trim()
          .split(/\s+as\s+|\s*:\s*/)
          .pop(),
      ),
    ),
  );
  if (bare) for (const match of code.matchAll(IDENTIFIER)) if (!imported.has(match[0])) names.add(match[0]);
  if (bare || COMPUTED_READ.test(code)) for (const match of code.matchAll(STRING)) names.add(match[1]);
  return names;
}

/** The script a page's markup runs: its inline scripts and its handler attributes. */
export function markupScripts(html) {
  const inline = [...html.matchAll(/<script\b[^>]*>([\s\S]*?)<\/script>/gi)].map((match) => match[1]);
  const handlers = [...html.matchAll(/\son[a-z]+\s*=\s*"([^"]*)"/gi)].map((match) => match[1]);
  return [...inline, ...handlers].join("\n");
}

function filesUnder(folder, keep) {
  let entries;
  try {
    entries = readdirSync(folder, { withFileTypes: true });
  } catch {
    return [];
  }
  return entries.flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === "node_modules" ? [] : filesUnder(path, keep);
    return keep(entry.name) ? [path] : [];
  });
}

const script = (name) => /\.(?:m?js|ts|sh)$/.test(name) && !name.includes(".min.");

/** The files that may read the window, each {file (relative to the root), side: "product" | "test", bare}. */
export function readerFiles(root = ROOT) {
  const page = join(root, "public/js");
  const own = (path) => relative(root, path).split("\\").join("/");
  const modules = filesUnder(page, script)
    // The wiring imports nothing and reads no name, except the one reader of the classic scripts' names.
    .filter((path) => !relative(page, path).startsWith("wiring") || relative(page, path) === CLASSIC_READER)
    .map((path) => ({
      file: own(path),
      side: "product",
      bare: CLASSIC_SCRIPTS.includes(relative(page, path)),
    }));
  const host = filesUnder(join(root, "desktop/src/host/scripts"), script).map((path) => ({
    file: own(path),
    side: "product",
    bare: true,
  }));
  const markup = filesUnder(join(root, "public"), (name) => name.endsWith(".html")).map((path) => ({
    file: own(path),
    side: "product",
    bare: true,
  }));
  const tests = ["tests/page", "tests/desktop", "bench"]
    .flatMap((folder) => filesUnder(join(root, folder), script))
    .map((path) => ({ file: own(path), side: "test", bare: true }))
    .filter(({ file }) => !TABLE_READERS.has(file));
  return [...modules, ...host, ...markup, ...tests];
}

/**
 * Each row's readers and use: Map(name -> {use, readers: [file, ...]}).
 * `rows`: the published table; `promised`: the names the documented
 * contract publishes whoever reads them. A classic script is not its own
 * reader: its declarations name what it publishes.
 */
export function windowNameUses(rows, promised, { root = ROOT, files = readerFiles(root) } = {}) {
  const names = new Set(rows.map((row) => row.name));
  const readers = new Map([...names].map((name) => [name, []]));
  const ownerOf = new Map(rows.map((row) => [row.name, `public/js/${row.owner}`]));
  for (const { file, side, bare } of files) {
    const text = readFileSync(join(root, file), "utf8");
    const read = namesRead(file.endsWith(".html") ? markupScripts(text) : text, { bare });
    for (const name of read) {
      if (!names.has(name) || (bare && side === "product" && ownerOf.get(name) === file)) continue;
      readers.get(name).push({ file, side });
    }
  }
  const uses = new Map();
  for (const name of names) {
    const list = readers.get(name);
    const use =
      promised.has(name) || list.some((reader) => reader.side === "product")
        ? "contract"
        : list.length > 0
          ? "test"
          : "unread";
    uses.set(name, { use, readers: list.map((reader) => reader.file) });
  }
  return uses;
}

async function main() {
  const { PUBLISHED_NAMES, PROMISED_NAMES } = await import(join(ROOT, "public/js/wiring/published.js"));
  const uses = windowNameUses(PUBLISHED_NAMES, PROMISED_NAMES);
  const byUse = new Map();
  for (const row of PUBLISHED_NAMES) {
    const { use } = uses.get(row.name);
    byUse.set(use, [...(byUse.get(use) ?? []), row]);
  }
  console.log(`${PUBLISHED_NAMES.length} names in the table`);
  for (const [use, list] of byUse) {
    console.log(`\n${use}: ${list.length}`);
    if (process.argv.includes("--names")) for (const row of list) console.log(`  ${row.name} (${row.owner})`);
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) await main();
