// The staged libraries that publish their global lazily: nothing of the
// library runs until the global is first read, every read answers the one
// namespace, and the page's own libraries come out with the same members
// as when they run as shipped.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import vm from "node:vm";
import { build } from "esbuild";
import { bundleEntries, lazyGlobals } from "../../scripts/frontend-manifest.mjs";
import { lazyGlobalScript } from "../../scripts/lazy-globals.mjs";

const modules = fileURLToPath(new URL("../../node_modules/", import.meta.url));
const repository = fileURLToPath(new URL("../../", import.meta.url));

// Each lazy library's source: a shipped file under node_modules, or else a
// bundle of the manifest, built here as staging builds it.
const LIBRARY_SOURCES = {
  PDFLib: "pdf-lib-plus-encrypt/dist/pdf-lib-plus-encrypt.min.js",
  docx: "docx/dist/index.iife.js",
  JSZip: "jszip/dist/jszip.min.js",
};

// A UMD library that counts its evaluations on the page.
const UMD = `!function (g, f) { typeof exports == "object" && typeof module != "undefined" ? f(exports) : f(g.Lib = {}); }
  (this, function (e) { globalThis.evaluations = (globalThis.evaluations ?? 0) + 1; e.answer = 42; });
//# sourceMappingURL=lib.js.map`;
const VAR_BUILD = `var Lib = function (e) { "use strict"; globalThis.evaluations = (globalThis.evaluations ?? 0) + 1; e.answer = 7; return e; }({});`;

// A page: a context with load listeners and timers it runs on request.
function page() {
  const listeners = [];
  const timers = [];
  const context = vm.createContext({
    addEventListener: (type, listener) => listeners.push({ type, listener }),
    setTimeout: (callback, delay) => timers.push({ callback, delay }),
  });
  return {
    context,
    timers,
    run: (source) => vm.runInContext(source, context),
    fire: (type) => listeners.filter((entry) => entry.type === type).forEach((entry) => entry.listener()),
  };
}

test("a UMD library runs on the first read of its global, once", () => {
  const win = page();
  win.run(lazyGlobalScript(UMD, { globalName: "Lib", form: "commonjs" }));
  assert.equal(win.run("globalThis.evaluations"), undefined);
  assert.equal(win.run("Lib.answer"), 42);
  assert.equal(win.run("window_lib = Lib; Lib === window_lib && globalThis.Lib === Lib"), true);
  assert.equal(win.run("globalThis.evaluations"), 1);
  assert.equal(win.run("typeof Lib"), "object");
});

test("a build that declares a var named like its global hands that over", () => {
  const win = page();
  win.run(lazyGlobalScript(VAR_BUILD, { globalName: "Lib", form: "var" }));
  assert.equal(win.run("globalThis.evaluations"), undefined);
  assert.equal(win.run("Lib.answer"), 7);
  assert.equal(win.run("Lib.answer + globalThis.evaluations"), 8);
});

test("members published as globals run the library on their first read and answer its members", () => {
  const win = page();
  const library = `var Lib = function (e) { globalThis.evaluations = (globalThis.evaluations ?? 0) + 1; e.inner = { k: 3 }; e.other = 4; return e; }({});`;
  win.run(lazyGlobalScript(library, { globalName: "Lib", form: "var", members: ["inner", "other"] }));
  assert.equal(win.run("globalThis.evaluations"), undefined);
  assert.equal(win.run("inner.k"), 3);
  assert.equal(win.run("other + globalThis.evaluations"), 5);
  assert.equal(win.run("inner === Lib.inner"), true);
  win.run("globalThis.other = 9");
  assert.equal(win.run("other"), 9);
  assert.throws(() => lazyGlobalScript(library, { globalName: "Lib", form: "var", members: ["no-name"] }), /bad name/);
});

test("assigning the global replaces it without running the library", () => {
  const win = page();
  win.run(lazyGlobalScript(UMD, { globalName: "Lib", form: "commonjs" }));
  win.run("globalThis.Lib = { answer: 1 }");
  assert.equal(win.run("Lib.answer"), 1);
  assert.equal(win.run("globalThis.evaluations"), undefined);
});

test("a warmed library runs once the page has loaded and the timer fires, not before", () => {
  const win = page();
  win.run(lazyGlobalScript(UMD, { globalName: "Lib", form: "commonjs", warmAfterLoad: true, warmDelayMs: 900 }));
  assert.equal(win.timers.length, 0);
  win.fire("load");
  assert.equal(win.timers.length, 1);
  assert.equal(win.timers[0].delay, 900);
  assert.equal(win.run("globalThis.evaluations"), undefined);
  win.timers[0].callback();
  assert.equal(win.run("globalThis.evaluations"), 1);
  assert.equal(win.run("Lib.answer + globalThis.evaluations"), 43);
});

test("a library that starts with a use-strict directive keeps running in strict mode", () => {
  const win = page();
  const strict = `/*! licence */\n"use strict";var Lib = { strict: (function () { return this === undefined; })() };`;
  win.run(lazyGlobalScript(strict, { globalName: "Lib", form: "var" }));
  assert.equal(win.run("Lib.strict"), true);
});

test("names that are no identifier and unknown export forms are refused", () => {
  assert.throws(() => lazyGlobalScript(UMD, { globalName: "a-b", form: "commonjs" }), /bad name/);
  assert.throws(() => lazyGlobalScript(UMD, { globalName: "Lib", form: "esm" }), /unknown export form/);
});

async function librarySource(entry) {
  if (LIBRARY_SOURCES[entry.globalName]) return readFileSync(modules + LIBRARY_SOURCES[entry.globalName], "utf8");
  const bundle = bundleEntries.find((candidate) => candidate.output === entry.file);
  assert.ok(bundle, `${entry.file} is neither a known library nor a bundle`);
  const built = await build({
    entryPoints: [repository + bundle.source], bundle: true, write: false, format: bundle.format,
    globalName: bundle.globalName, platform: "browser", target: "es2022", minify: bundle.minify ?? false,
    legalComments: "none", logLevel: "silent",
  });
  return built.outputFiles[0].text;
}

test("the page's lazy libraries publish the same members as the libraries run as shipped", async () => {
  for (const entry of lazyGlobals) {
    const source = await librarySource(entry);
    const shipped = vm.createContext({});
    vm.runInContext("globalThis.self = globalThis", shipped);
    vm.runInContext(source, shipped);
    const namespace = vm.runInContext(entry.globalName, shipped);
    const expected = Object.getOwnPropertyNames(namespace).sort();

    const lazy = page();
    lazy.run("globalThis.self = globalThis");
    lazy.run(lazyGlobalScript(source, entry));
    const published = lazy.run(entry.globalName);
    assert.ok(expected.length >= 4, `${entry.globalName} has ${expected.length} members`);
    assert.equal(typeof published, typeof namespace);
    assert.deepEqual(Object.getOwnPropertyNames(published).sort(), expected);
  }
});
