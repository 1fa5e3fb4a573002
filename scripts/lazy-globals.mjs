// Defers evaluating a large classic-script library until the page first
// reads its global. The page's head loads pdf-lib, docx, JSZip and PKI.js as
// deferred scripts, and evaluating them (building their classes and tables)
// happens before the load event although nothing reads them until a file is
// opened, exported or signed. The staged copy wraps the library's unchanged source in a
// function and publishes its global as a getter that runs that function on
// the first read and answers the same object from then on; assigning the
// global replaces it with an ordinary property.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// How each library hands over its namespace once its source has run inside
// the wrapper: "commonjs" for UMD builds, which fill `module.exports` when
// `module` and `exports` exist; "var" for builds that declare a top-level
// `var` named like their global.
const EXPORT_FORMS = new Set(["commonjs", "var"]);

// Members of the namespace also published as globals of their own, each a
// getter that evaluates the library on first read like the global itself.
function memberGetters(members) {
  return members.map((member) => `
  Object.defineProperty(globalThis, ${JSON.stringify(member)}, {
    configurable: true,
    enumerable: true,
    get: function () { return globalThis[name][${JSON.stringify(member)}]; },
    set: function (replacement) {
      Object.defineProperty(globalThis, ${JSON.stringify(member)}, { value: replacement, writable: true, configurable: true, enumerable: true });
    },
  });`).join("");
}

/**
 * The source of a classic script that publishes `globalName` lazily from
 * the library `source`, whose namespace comes out as `form` says. With
 * `warmAfterLoad` the library is also evaluated once the page has loaded
 * and is idle (at the latest after `warmDelayMs`), so its first real use
 * does not wait for it. Each of `members` is published too, as the
 * namespace's member of that name.
 */
export function lazyGlobalScript(source, { globalName, form, warmAfterLoad = false, warmDelayMs = 1500, members = [] }) {
  for (const identifier of [globalName, ...members]) {
    if (!/^[A-Za-z_$][\w$]*$/.test(identifier)) throw new Error(`lazy global: bad name ${identifier}`);
  }
  if (!EXPORT_FORMS.has(form)) throw new Error(`lazy global: unknown export form ${form}`);
  const result = form === "commonjs" ? "module.exports" : globalName;
  const warm = warmAfterLoad
    ? `
  var warm = function () { void globalThis[name]; };
  addEventListener("load", function () {
    if (typeof requestIdleCallback === "function") requestIdleCallback(warm, { timeout: ${Number(warmDelayMs)} });
    else setTimeout(warm, ${Number(warmDelayMs)});
  }, { once: true });`
    : "";
  return `(function () {
  var name = ${JSON.stringify(globalName)};
  var loaded = false;
  var value;
  // The library runs in a function of its own, so a "use strict" at its
  // start stays a directive, with the page's global object as \`this\`.
  function evaluate() {
    var module = { exports: {} };
    var exports = module.exports;
    return function () {
${source}
;
      return ${result};
    }.call(globalThis);
  }
  Object.defineProperty(globalThis, name, {
    configurable: true,
    enumerable: true,
    get: function () {
      if (!loaded) {
        value = evaluate();
        loaded = true;
      }
      return value;
    },
    set: function (replacement) {
      Object.defineProperty(globalThis, name, { value: replacement, writable: true, configurable: true, enumerable: true });
    },
  });${memberGetters(members)}${warm}
})();
`;
}

/** Rewrites the staged library `file` under `root` as a lazy global (see lazyGlobalScript). */
export function stageLazyGlobal(root, { file, ...options }) {
  const path = join(root, file);
  writeFileSync(path, lazyGlobalScript(readFileSync(path, "utf8"), options));
}
