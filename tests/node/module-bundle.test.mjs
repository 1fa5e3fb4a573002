// The staged bundle of the page's modules, run the way the page runs it: a
// folder of modules is staged twice, once as written and once bundled, and
// both are imported through a loader that serves "/..." specifiers from the
// folder, as the page's origin does. The bundled modules must evaluate in
// the order the unbundled ones do, keep live bindings, and hand a module
// imported by its own URL out as the instance the bundle runs.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { register } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, describe, test } from "node:test";
import { pathToFileURL } from "node:url";
import { bundleModuleScript, sourceDigest, stagedMatchesSource } from "../../scripts/module-bundle.mjs";

const base = mkdtempSync(join(tmpdir(), "quillspan-module-bundle-"));
// The staged files are ES modules whatever folder the machine's temp is in.
writeFileSync(join(base, "package.json"), JSON.stringify({ type: "module" }));
after(() => rmSync(base, { recursive: true, force: true }));

// "/js/a.js" imported from a file under one of the folders below base is
// that folder's file; everything else resolves as usual.
const LOADER = `
const base = ${JSON.stringify(pathToFileURL(base).href + "/")};
export async function resolve(specifier, context, next) {
  if (specifier.startsWith("/") && context.parentURL?.startsWith(base)) {
    const folder = context.parentURL.slice(0, context.parentURL.indexOf("/", base.length) + 1);
    return { url: new URL("." + specifier, folder).href, shortCircuit: true };
  }
  return next(specifier, context);
}`;
register(`data:text/javascript,${encodeURIComponent(LOADER)}`);

// Every module records its evaluation in globalThis.order under its folder.
const record = (name) =>
  `(globalThis.order[["bundled", "two-entries"].find((folder) => import.meta.url.includes("/" + folder + "/")) ?? "plain"] ??= [])
    .push(${JSON.stringify(name)});`;
const MODULES = {
  "js/main.js": `import { bump, count } from "./parts/a.js";\nimport { label } from "./b.js";\n${record("main")}
export const START = label + ":" + count;\nexport function bumpAndCount() { bump(); return count; }`,
  "js/parts/a.js": `import { shared } from "../c.js";\n${record("a")}\nexport let count = shared;\nexport function bump() { count += 1; }`,
  "js/b.js": `import { shared } from "./c.js";\nimport "./parts/quiet.js";\n${record("b")}\nexport const label = "b" + shared;`,
  "js/c.js": `import { LIB } from "/core/lib.js";\n${record("c")}\nexport const shared = LIB;`,
  "js/parts/quiet.js": record("quiet"),
  "js/unused.js": `${record("unused")}\nexport const unused = true;`,
  "core/lib.js": `${record("lib")}\nexport const LIB = 1;`,
};

function stageFolder(name, modules = MODULES) {
  const root = join(base, name);
  for (const [path, text] of Object.entries(modules)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  return root;
}

const load = (root, path) => import(pathToFileURL(join(root, path)).href);

describe("bundling the page's modules", async () => {
  globalThis.order = {};
  const plain = stageFolder("plain");
  const bundled = stageFolder("bundled");
  const count = await bundleModuleScript(bundled, "/js/main.js");
  const main = await load(bundled, "js/main.js");
  await load(plain, "js/main.js");

  test("every /js/ module reached from the entry goes in; /core/ and unreached modules stay files", () => {
    assert.equal(count, 5);
    assert.equal(readFileSync(join(bundled, "core/lib.js"), "utf8"), MODULES["core/lib.js"]);
    assert.equal(readFileSync(join(bundled, "js/unused.js"), "utf8"), MODULES["js/unused.js"]);
    assert.match(readFileSync(join(bundled, "js/main.js"), "utf8"), /import \{ LIB \} from "\/core\/lib\.js"/);
  });

  test("the bundle evaluates the modules once each, in the unbundled order", () => {
    assert.deepEqual(globalThis.order.plain, ["lib", "c", "a", "quiet", "b", "main"]);
    assert.deepEqual(globalThis.order.bundled, globalThis.order.plain);
    assert.equal(main.START, "b1:1");
  });

  test("a module imported by its URL is the bundle's instance, with live bindings", async () => {
    const a = await load(bundled, "js/parts/a.js");
    const before = a.count;
    assert.equal(main.bumpAndCount(), before + 1);
    assert.equal(a.count, before + 1);
    a.bump();
    assert.equal(main.bumpAndCount(), before + 3);
    assert.deepEqual(Object.keys(a).sort(), ["bump", "count"]);
    assert.deepEqual(Object.keys(await load(bundled, "js/parts/quiet.js")), []);
    assert.deepEqual(globalThis.order.bundled, globalThis.order.plain);
  });

  test("staged files are matched to their sources by digest; plain copies byte for byte", () => {
    const source = (path) => Buffer.from(MODULES[path]);
    const staged = (path) => readFileSync(join(bundled, path));
    for (const path of ["js/main.js", "js/parts/a.js", "js/parts/quiet.js", "core/lib.js"]) {
      assert.equal(stagedMatchesSource(staged(path), source(path)), true, path);
      assert.equal(stagedMatchesSource(staged(path), Buffer.from(MODULES[path] + " ")), false, path);
    }
    assert.match(staged("js/b.js").toString(), new RegExp(sourceDigest(source("js/b.js"))));
  });
});

// A page's first module and the entry it imports later, sharing a module.
const TWO_ENTRIES = {
  "js/first.js": `import { count, bump } from "./shared.js";\n${record("first")}\nexport { bump };\nexport const FIRST = count;`,
  "js/later.js": `import { count } from "./shared.js";\nimport { own } from "./own.js";\n${record("later")}
export function seen() { return own + ":" + count; }`,
  "js/shared.js": `${record("shared")}\nexport let count = 1;\nexport function bump() { count += 1; }`,
  "js/own.js": `${record("own")}\nexport const own = "own";`,
};

describe("two entries sharing modules", async () => {
  const root = stageFolder("two-entries", TWO_ENTRIES);
  const claimed = new Set();
  const counts = [
    await bundleModuleScript(root, "/js/first.js", claimed),
    await bundleModuleScript(root, "/js/later.js", claimed),
  ];
  const first = await load(root, "js/first.js");
  const later = await load(root, "js/later.js");

  test("a shared module goes into the first bundle only, and the later entry reaches it without its file", () => {
    assert.deepEqual(counts, [2, 2]);
    assert.deepEqual([...claimed].sort(), ["/js/first.js", "/js/later.js", "/js/own.js", "/js/shared.js"]);
    const text = readFileSync(join(root, "js/later.js"), "utf8");
    assert.match(text, /from "\/js\/first\.js"/);
    assert.doesNotMatch(text, /shared\.js"/);
    assert.match(readFileSync(join(root, "js/shared.js"), "utf8"), /from "\/js\/first\.js"/);
  });

  test("the shared module runs once, and both entries see one instance", () => {
    assert.deepEqual(globalThis.order["two-entries"], ["shared", "first", "own", "later"]);
    assert.equal(later.seen(), "own:1");
    first.bump();
    assert.equal(later.seen(), "own:2");
  });

  test("an entry already in another bundle is refused, and nothing is written", async () => {
    const before = readFileSync(join(root, "js/shared.js"), "utf8");
    await assert.rejects(bundleModuleScript(root, "/js/shared.js", claimed), /already in another bundle/);
    assert.equal(readFileSync(join(root, "js/shared.js"), "utf8"), before);
  });
});

describe("modules the bundle cannot take", () => {
  const table = [
    ["a syntax error", { "js/main.js": `import "./bad.js";`, "js/bad.js": "export const = 1;" }, /bad\.js/],
    [
      "a bare import",
      { "js/main.js": `import "./lib.js";`, "js/lib.js": `import "pdf-lib";` },
      /"pdf-lib", which is no served path/,
    ],
    ["a missing module", { "js/main.js": `import "./gone.js";` }, /gone\.js/],
  ];
  for (const [name, modules, message] of table) {
    test(`${name} fails the staging, naming the module, and writes nothing`, async () => {
      const root = stageFolder(`broken-${name.replaceAll(" ", "-")}`, modules);
      await assert.rejects(bundleModuleScript(root, "/js/main.js"), message);
      for (const [path, text] of Object.entries(modules)) assert.equal(readFileSync(join(root, path), "utf8"), text);
    });
  }
  test("an entry outside /js/ is refused", async () => {
    await assert.rejects(bundleModuleScript(base, "/core/lib.js"), /not a module under \/js\//);
  });
});
