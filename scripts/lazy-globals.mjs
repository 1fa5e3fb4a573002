// Defers loading a large classic-script library until the page first reads
// its global. The page's head loads pdf-lib, fontkit, docx, JSZip and PKI.js
// as deferred scripts, and even a library wrapped so that it does not run
// must still be fetched and parsed (megabytes of script) before the load
// event, although nothing reads it until a file is opened, exported or
// signed. So the head's script is a small loader: it publishes the global
// as a getter that, on the first read, fetches the library's own script
// synchronously, runs it in place and answers what it published; the
// library itself is staged under a second path. Assigning the global
// replaces it with an ordinary property. A library may also be loaded once
// the page is idle after its load event, so its first use does not wait.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";

// How each library hands over its namespace once its source has run inside
// the wrapper: "commonjs" for UMD builds, which fill `module.exports` when
// `module` and `exports` exist; "var" for builds that declare a top-level
// `var` named like their global; "self" for builds that publish the global
// themselves.
const EXPORT_FORMS = new Set(["commonjs", "var", "self"]);
/** The event the page receives once a lazy library's global is published (detail: its name). */
export const LIBRARY_LOADED_EVENT = "lazylibraryload";
/** Where staging puts the libraries' own scripts. */
export const LAZY_LIBRARY_FOLDER = "lib/lazy";

function checkName(identifier) {
  if (!/^[A-Za-z_$][\w$]*$/.test(identifier)) throw new Error(`lazy global: bad name ${identifier}`);
}

// Members of the namespace also published as globals of their own, each a
// getter that reads the global (loading the library on first read).
function memberGetters(members) {
  return members
    .map(
      (member) => `
  Object.defineProperty(globalThis, ${JSON.stringify(member)}, {
    configurable: true,
    enumerable: true,
    get: function () { return globalThis[name][${JSON.stringify(member)}]; },
    set: function (replacement) {
      Object.defineProperty(globalThis, ${JSON.stringify(member)}, { value: replacement, writable: true, configurable: true, enumerable: true });
    },
  });`,
    )
    .join("");
}

/**
 * The script staged in the library's place: publishes `globalName` as a
 * getter that loads the library's script at `sourceUrl` on the first read.
 * A script that cannot be fetched, or does not publish the global, makes
 * that read throw an error naming the library. With `warmAfterLoad` the
 * script is also fetched once the page has loaded and is idle (at the
 * latest after `warmDelayMs`) and run when it arrives, unless a read ran
 * it meanwhile. Each of `members` is published too, as the namespace's
 * member of that name.
 */
export function lazyLoaderScript({ globalName, sourceUrl, warmAfterLoad = false, warmDelayMs = 1500, members = [] }) {
  for (const identifier of [globalName, ...members]) checkName(identifier);
  const warm = warmAfterLoad
    ? `
  addEventListener("load", function () {
    var warm = function () {
      if (!pending()) return;
      fetch(source).then(function (response) {
        return response.ok ? response.text() : null;
      }).then(function (text) {
        if (text !== null && pending()) run(text);
      }).catch(function () {});
    };
    if (typeof requestIdleCallback === "function") requestIdleCallback(warm, { timeout: ${Number(warmDelayMs)} });
    else setTimeout(warm, ${Number(warmDelayMs)});
  }, { once: true });`
    : "";
  return `(function () {
  var name = ${JSON.stringify(globalName)};
  var source = ${JSON.stringify(sourceUrl)};
  function pending() {
    var now = Object.getOwnPropertyDescriptor(globalThis, name);
    return Boolean(now && now.get === get);
  }
  function load() {
    var request = new XMLHttpRequest();
    request.open("GET", source, false);
    request.send();
    if (request.status !== 200) throw new Error("The library " + name + " could not be loaded from " + source + " (status " + request.status + ")");
    run(request.responseText);
  }
  // Runs the library's script in place, as an inline script that leaves
  // no element behind; once its global is published, the page hears of it
  // through the event LIBRARY_LOADED_EVENT, whose detail is the global's name.
  function run(text) {
    var script = document.createElement("script");
    script.textContent = text + "\\n//# sourceURL=" + source;
    (document.head || document.documentElement).appendChild(script);
    script.remove();
    if (!pending() && typeof dispatchEvent === "function" && typeof CustomEvent === "function") {
      dispatchEvent(new CustomEvent(${JSON.stringify(LIBRARY_LOADED_EVENT)}, { detail: name }));
    }
  }
  function get() {
    load();
    if (pending()) throw new Error("The library " + name + " did not publish its global (" + source + ")");
    return globalThis[name];
  }
  get.lazyLibrary = true;
  Object.defineProperty(globalThis, name, {
    configurable: true,
    enumerable: true,
    get: get,
    set: function (replacement) {
      Object.defineProperty(globalThis, name, { value: replacement, writable: true, configurable: true, enumerable: true });
    },
  });${memberGetters(members)}${warm}
})();
`;
}

/**
 * The library's own script, staged at the loader's `sourceUrl`: runs the
 * unchanged `source` and publishes its namespace as `form` says. It does
 * nothing when the global is already published other than by the loader
 * (the library ran before, or the page assigned the global), so a warm
 * load racing a first read evaluates the library once.
 */
export function lazyLibraryScript(source, { globalName, form }) {
  checkName(globalName);
  if (!EXPORT_FORMS.has(form)) throw new Error(`lazy global: unknown export form ${form}`);
  const run =
    form === "self"
      ? `  delete globalThis[name];
  (function () {
${source}
;
  }).call(globalThis);`
      : `  var value = (function () {
    var module = { exports: {} };
    var exports = module.exports;
    // The library runs in a function of its own, so a "use strict" at its
    // start stays a directive, with the page's global object as \`this\`.
    return function () {
${source}
;
      return ${form === "commonjs" ? "module.exports" : globalName};
    }.call(globalThis);
  })();
  Object.defineProperty(globalThis, name, { value: value, writable: true, configurable: true, enumerable: true });`;
  return `(function () {
  var name = ${JSON.stringify(globalName)};
  var now = Object.getOwnPropertyDescriptor(globalThis, name);
  if (now && !(now.get && now.get.lazyLibrary)) return;
${run}
})();
`;
}

/**
 * Stages the library `file` under `root` lazily: the library moves to
 * LAZY_LIBRARY_FOLDER and `file` becomes its loader. Answers the library's
 * served URL.
 */
export function stageLazyGlobal(root, { file, globalName, form, ...options }) {
  const path = join(root, file);
  const target = `${LAZY_LIBRARY_FOLDER}/${basename(file)}`;
  const sourceUrl = `/${target}`;
  mkdirSync(join(root, LAZY_LIBRARY_FOLDER), { recursive: true });
  writeFileSync(join(root, target), lazyLibraryScript(readFileSync(path, "utf8"), { globalName, form }));
  writeFileSync(path, lazyLoaderScript({ globalName, sourceUrl, ...options }));
  return sourceUrl;
}
