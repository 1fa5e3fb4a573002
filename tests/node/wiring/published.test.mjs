// The table of names published on window: one row per name, every owner and
// source a module that exists and exports what the row reads, and features
// still to come marked as such.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { PROMISED_NAMES, PUBLISHED_NAMES, isLater } from "../../../public/js/wiring/published.js";
import { namesRead, windowNameUses } from "../../../scripts/window-readers.mjs";

const pageJs = (path) => fileURLToPath(new URL(`../../../public/js/${path}`, import.meta.url));
const KINDS = ["function", "value", "live"];
const SCOPES = ["window", "test"];

test("each name is listed once, with a known kind and scope", () => {
  const names = PUBLISHED_NAMES.map((row) => row.name);
  assert.deepEqual(
    names.filter((name, index) => names.indexOf(name) !== index),
    [],
  );
  for (const row of PUBLISHED_NAMES) {
    assert.ok(KINDS.includes(row.kind), `${row.name}: kind ${row.kind}`);
    assert.ok(SCOPES.includes(row.scope), `${row.name}: scope ${row.scope}`);
  }
});

test("owners of built features are scripts of the page; features to come carry no source", () => {
  for (const row of PUBLISHED_NAMES) {
    if (isLater(row)) {
      assert.equal(row.source, null, row.name);
      assert.ok(row.promised, `${row.name}: a feature to come is listed because the contract promises it`);
    } else {
      assert.ok(existsSync(pageJs(row.owner)), `${row.name}: no owner ${row.owner}`);
    }
  }
});

test("each source names a module that exports the first step of its path", () => {
  const sourced = PUBLISHED_NAMES.filter((row) => row.source);
  assert.ok(sourced.length >= 20, "live properties and maps carry their sources");
  for (const { name, source } of sourced) {
    const [path, chain] = source.split(":");
    const exported = chain.split(".")[0].replace(/\(\)$/, "");
    const text = readFileSync(pageJs(path), "utf8");
    assert.match(
      text,
      new RegExp(`export (?:const|let|function|async function|class) ${exported}\\b|export \\{[^}]*\\b${exported}\\b`),
      `${name}: ${path} does not export ${exported}`,
    );
  }
  // Every live property says where its variable lives.
  assert.deepEqual(
    PUBLISHED_NAMES.filter((row) => row.kind === "live" && !isLater(row) && !row.source).map((row) => row.name),
    [],
  );
});

test("a row promised by the window contract is marked where it is written, and lives on the window", () => {
  const marked = PUBLISHED_NAMES.filter((row) => row.promised === true);
  assert.ok(marked.length >= 100, `the contract's rows are marked (${marked.length})`);
  assert.deepEqual(
    PUBLISHED_NAMES.filter((row) => typeof row.promised !== "boolean").map((row) => row.name),
    [],
  );
  assert.deepEqual(
    marked.filter((row) => row.scope !== "window").map((row) => `${row.name}: ${row.scope}`),
    [],
  );
  assert.deepEqual([...PROMISED_NAMES].sort(), marked.map((row) => row.name).sort());
  // The element model's maps are promised values, each read from the maps' own module.
  const maps = PUBLISHED_NAMES.filter((row) => row.source?.startsWith("elements/element-maps.js:elementMaps."));
  assert.ok(maps.length >= 12, "the element maps are rows");
  assert.deepEqual(
    maps.filter((row) => !row.promised || row.kind !== "value").map((row) => row.name),
    [],
  );
  // State that other scripts re-bind is live where promised (the Lock button and the reset re-bind isPasswordProtected).
  const row = (name) => PUBLISHED_NAMES.find((entry) => entry.name === name);
  assert.equal(row("isPasswordProtected").kind, "live");
  assert.equal(row("generatePDF").kind, "function");
  assert.ok(row("generatePDF").promised && !row("undo").promised);
});

test("the reader finder sees window and parameter reads, bare globals where they are globals, and skips imports", () => {
  const module = [
    "const a = window.alpha;",
    "root.beta?.();",
    "win.gamma = 1;",
    'import { delta } from "./d.js";',
    "delta(); epsilon();",
    "// window.zeta",
  ].join("\n");
  assert.deepEqual([...namesRead(module)].sort(), ["alpha", "beta"]);
  const testFile = ['const { eta } = await import("/js/e.js");', "eta(); theta(); obj.iota;", 'call("kappa");'].join(
    "\n",
  );
  const bare = namesRead(testFile, { bare: true });
  for (const name of ["theta", "kappa"]) assert.ok(bare.has(name), name);
  for (const name of ["eta", "iota"]) assert.ok(!bare.has(name), name);
  // A name bound to the window is read through as the window is.
  assert.deepEqual([...namesRead("function f({ host: page = globalThis } = {}) { page.mu(); }")], ["mu"]);
  // A computed window read makes the file's strings count.
  assert.ok(namesRead('const n = "lambda"; window[n]();').has("lambda"));
});

test("every row's use is computed from its readers: nothing unread is published, and test-only names live under the test object", () => {
  const uses = windowNameUses(PUBLISHED_NAMES, PROMISED_NAMES);
  const wrong = [];
  for (const row of PUBLISHED_NAMES) {
    if (isLater(row) || row.name === "__QUILLSPAN_TEST__") continue;
    const { use, readers } = uses.get(row.name);
    if (use === "unread") wrong.push(`${row.name}: published by ${row.owner}, read by nothing and not promised`);
    else if (use === "test" && row.scope !== "test")
      wrong.push(`${row.name}: only ${readers.join(", ")} read it, so it belongs under the test object`);
    else if (use === "contract" && row.scope !== "window")
      wrong.push(
        `${row.name}: ${PROMISED_NAMES.has(row.name) ? "promised" : `read by ${readers.join(", ")}`}, so it belongs on the window`,
      );
  }
  assert.deepEqual(wrong, []);
  // The finder sees the readers it must: a host-side reader, a test reader and a promised name.
  assert.ok(
    uses.get("generatePDF").readers.some((file) => file.startsWith("tests/")),
    "test readers not seen",
  );
  assert.equal(uses.get("undo").use, "test");
  assert.equal(uses.get("boldBtn").use, "contract");
});
