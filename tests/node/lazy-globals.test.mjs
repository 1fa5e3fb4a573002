// The staged libraries that publish their global lazily: the head's script
// is a small loader, nothing of the library is fetched or run until the
// global is first read, every read answers the one namespace, a warm load
// racing a read runs the library once, and the page's own libraries come
// out with the same members as when they run as shipped.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import vm from "node:vm";
import { build } from "esbuild";
import { bundleEntries, lazyGlobals } from "../../scripts/frontend-manifest.mjs";
import { lazyLibraryScript, lazyLoaderScript } from "../../scripts/lazy-globals.mjs";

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
// A build that publishes its own global as a getter, as the fontkit bundle does.
const SELF_BUILD = `(() => { let made; Object.defineProperty(globalThis, "Lib", { configurable: true, enumerable: true,
  get() { made ??= { answer: 9, evaluations: (globalThis.evaluations = (globalThis.evaluations ?? 0) + 1) }; return made; } }); })();`;
const SOURCE_URL = "/lib/lazy/lib.js";

// A page: a context with load listeners, idle timers, a document whose
// script elements run (inline at once, with a src when `finishLoads` runs)
// and a synchronous XMLHttpRequest over `files` (served URL → text).
function page(files = {}) {
  const listeners = [];
  const timers = [];
  const requests = [];
  const asyncScripts = [];
  let context;
  const run = (source) => vm.runInContext(source, context);
  const head = {
    appendChild(node) {
      run(node.textContent);
      return node;
    },
  };
  // An asynchronous fetch answers when finishLoads runs.
  const fetch = (url) =>
    new Promise((resolve) => {
      asyncScripts.push({
        url,
        answer: () => resolve({ ok: Object.hasOwn(files, url), text: async () => files[url] }),
      });
    });
  class XMLHttpRequest {
    open(method, url, asynchronous) {
      Object.assign(this, { method, url, asynchronous });
    }
    send() {
      requests.push({ url: this.url, asynchronous: this.asynchronous });
      this.status = Object.hasOwn(files, this.url) ? 200 : 404;
      this.responseText = files[this.url] ?? "";
    }
  }
  context = vm.createContext({
    addEventListener: (type, listener) => listeners.push({ type, listener }),
    setTimeout: (callback, delay) => timers.push({ callback, delay }),
    XMLHttpRequest,
    fetch,
    document: { head, createElement: () => ({ remove() {} }) },
  });
  return {
    context,
    timers,
    requests,
    run,
    fire: (type) => listeners.filter((entry) => entry.type === type).forEach((entry) => entry.listener()),
    fetched: () => asyncScripts.map((entry) => entry.url),
    finishLoads: async () => {
      for (const entry of asyncScripts.splice(0)) entry.answer();
      await new Promise((resolve) => setImmediate(resolve));
    },
  };
}

// A page with `source` staged lazily as `Lib`.
function lazyPage(source, form, options = {}) {
  const win = page({ [SOURCE_URL]: lazyLibraryScript(source, { globalName: "Lib", form }) });
  win.run(lazyLoaderScript({ globalName: "Lib", sourceUrl: SOURCE_URL, ...options }));
  return win;
}

const FORMS = [
  ["commonjs", UMD, 42],
  ["var", VAR_BUILD, 7],
  ["self", SELF_BUILD, 9],
];

for (const [form, source, answer] of FORMS) {
  test(`a ${form} library is fetched and run on the first read of its global, once`, () => {
    const win = lazyPage(source, form);
    assert.deepEqual(win.requests, []);
    assert.equal(win.run("globalThis.evaluations"), undefined);
    assert.equal(win.run("Lib.answer"), answer);
    assert.deepEqual(win.requests, [{ url: SOURCE_URL, asynchronous: false }]);
    assert.equal(win.run("const first = Lib; first === Lib && globalThis.Lib === first"), true);
    assert.equal(win.run("globalThis.evaluations"), 1);
    assert.equal(win.requests.length, 1);
  });
}

test("members published as globals load the library on their first read and answer its members", () => {
  const library = `var Lib = function (e) { globalThis.evaluations = (globalThis.evaluations ?? 0) + 1; e.inner = { k: 3 }; e.other = 4; return e; }({});`;
  const win = lazyPage(library, "var", { members: ["inner", "other"] });
  assert.equal(win.run("globalThis.evaluations"), undefined);
  assert.equal(win.run("inner.k"), 3);
  assert.equal(win.run("other + globalThis.evaluations"), 5);
  assert.equal(win.run("inner === Lib.inner"), true);
  assert.equal(win.requests.length, 1);
  win.run("globalThis.other = 9");
  assert.equal(win.run("other"), 9);
  assert.throws(() => lazyLoaderScript({ globalName: "Lib", sourceUrl: SOURCE_URL, members: ["no-name"] }), /bad name/);
});

test("assigning the global replaces it without loading the library", () => {
  const win = lazyPage(UMD, "commonjs");
  win.run("globalThis.Lib = { answer: 1 }");
  assert.equal(win.run("Lib.answer"), 1);
  assert.deepEqual(win.requests, []);
});

test("a warmed library loads once the page has loaded and is idle, and a read meanwhile runs it once", async () => {
  const win = lazyPage(UMD, "commonjs", { warmAfterLoad: true, warmDelayMs: 900 });
  assert.equal(win.timers.length, 0);
  win.fire("load");
  assert.equal(win.timers.length, 1);
  assert.equal(win.timers[0].delay, 900);
  win.timers[0].callback();
  assert.deepEqual(win.fetched(), [SOURCE_URL]);
  assert.equal(win.run("globalThis.evaluations"), undefined);
  // The page reads the global before the warm load has arrived.
  assert.equal(win.run("Lib.answer"), 42);
  await win.finishLoads();
  assert.equal(win.run("globalThis.evaluations"), 1);
  assert.equal(win.run("Lib.answer + globalThis.evaluations"), 43);
});

test("a warm load that arrives first leaves nothing for the first read to fetch", async () => {
  const win = lazyPage(VAR_BUILD, "var", { warmAfterLoad: true });
  win.fire("load");
  win.timers[0].callback();
  await win.finishLoads();
  assert.equal(win.run("Lib.answer + globalThis.evaluations"), 8);
  assert.deepEqual(win.requests, []);
});

test("a library that cannot be fetched, or publishes nothing, fails the read with its name", () => {
  const missing = page();
  missing.run(lazyLoaderScript({ globalName: "Lib", sourceUrl: SOURCE_URL }));
  assert.throws(
    () => missing.run("Lib"),
    /The library Lib could not be loaded from \/lib\/lazy\/lib\.js \(status 404\)/,
  );
  const silent = page({ [SOURCE_URL]: "void 0;" });
  silent.run(lazyLoaderScript({ globalName: "Lib", sourceUrl: SOURCE_URL }));
  assert.throws(() => silent.run("Lib"), /The library Lib did not publish its global/);
});

test("a library that starts with a use-strict directive keeps running in strict mode", () => {
  const strict = `/*! licence */\n"use strict";var Lib = { strict: (function () { return this === undefined; })() };`;
  assert.equal(lazyPage(strict, "var").run("Lib.strict"), true);
});

test("names that are no identifier and unknown export forms are refused", () => {
  assert.throws(() => lazyLoaderScript({ globalName: "a-b", sourceUrl: SOURCE_URL }), /bad name/);
  assert.throws(() => lazyLibraryScript(UMD, { globalName: "Lib", form: "esm" }), /unknown export form/);
});

async function librarySource(entry) {
  if (LIBRARY_SOURCES[entry.globalName]) return readFileSync(modules + LIBRARY_SOURCES[entry.globalName], "utf8");
  const bundle = bundleEntries.find((candidate) => candidate.output === entry.file);
  assert.ok(bundle, `${entry.file} is neither a known library nor a bundle`);
  const built = await build({
    entryPoints: [repository + bundle.source],
    bundle: true,
    write: false,
    format: bundle.format,
    globalName: bundle.globalName,
    platform: "browser",
    target: "es2022",
    minify: bundle.minify ?? false,
    legalComments: "none",
    logLevel: "silent",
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

    const lazy = page({ [SOURCE_URL]: lazyLibraryScript(source, entry) });
    lazy.run("globalThis.self = globalThis");
    lazy.run(lazyLoaderScript({ globalName: entry.globalName, sourceUrl: SOURCE_URL }));
    const published = lazy.run(entry.globalName);
    assert.ok(expected.length >= 3, `${entry.globalName} has ${expected.length} members`);
    assert.equal(typeof published, typeof namespace);
    assert.deepEqual(Object.getOwnPropertyNames(published).sort(), expected);
  }
});
