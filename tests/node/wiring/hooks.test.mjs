// The wiring between layers: every hook is declared with its providers,
// throws until provided, and fails the start-up check while any lacks one;
// a hook with a list of providers runs each of them in order.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import {
  HOOK_PROVIDERS,
  checkHooksProvided,
  hooks,
  isHookProvided,
  provideHook,
  provideHooks,
} from "../../../public/js/wiring/hooks.js";

const pageJs = fileURLToPath(new URL("../../../public/js/", import.meta.url));

test("a hook nobody provided throws and names its provider; once provided it is called with the arguments", () => {
  assert.throws(() => hooks.saveUndoState(), /Hook "saveUndoState" is not provided \(history\/index\.js/);
  const calls = [];
  provideHook("saveUndoState", (...args) => {
    calls.push(args);
    return "taken";
  });
  assert.equal(isHookProvided("saveUndoState"), true);
  assert.equal(hooks.saveUndoState(1, "two"), "taken");
  assert.deepEqual(calls, [[1, "two"]]);
});

test("unknown names, second providers and non-functions are refused", () => {
  assert.throws(() => provideHook("saveUndoStat", () => {}), /Unknown hook "saveUndoStat"/);
  assert.throws(() => isHookProvided("nothing"), /Unknown hook/);
  provideHooks({ resetEditor: () => {} });
  assert.throws(() => provideHooks({ resetEditor: () => {} }), /provided twice/);
  assert.throws(() => provideHook("placeHandlesOf", "not a function"), TypeError);
  assert.equal(isHookProvided("placeHandlesOf"), false);
  // The hooks that once were silent extension points are hooks like the others.
  assert.throws(() => provideHook("refreshAutomationOutputName", () => {}), /Unknown hook/);
  assert.throws(() => provideHook("resetModes", null), TypeError);
});

test("a hook with a list of providers runs every provider in order, and throws while it has none", () => {
  assert.throws(() => hooks.attachPageToolHandlers("box", 3), /Hook "attachPageToolHandlers" is not provided/);
  const order = [];
  provideHook("attachPageToolHandlers", (box, page) => order.push(["fields", box, page]));
  provideHook("attachPageToolHandlers", (box, page) => order.push(["redaction", box, page]));
  assert.equal(hooks.attachPageToolHandlers("box", 3), undefined);
  assert.deepEqual(order, [
    ["fields", "box", 3],
    ["redaction", "box", 3],
  ]);
});

test("the start-up check names every hook still without a provider, and passes once all have one", () => {
  const missing = Object.keys(HOOK_PROVIDERS).filter((name) => !isHookProvided(name));
  assert.ok(missing.includes("rearmTool") && missing.includes("setActiveThumbnail"));
  assert.throws(checkHooksProvided, (error) => {
    for (const name of missing) assert.match(error.message, new RegExp(`\\b${name} \\(from `), name);
    assert.match(error.message, /rearmTool \(from tools\/form-field\/index\.js, search\/index\.js\)/);
    return /^Hooks with no provider at start-up: /.test(error.message);
  });
  for (const name of missing) provideHook(name, () => {});
  assert.doesNotThrow(checkHooksProvided);
});

// The hooks a module's source provides: the names of `provideHooks({...})`
// (shorthand or `name:`) and of `provideHook("name", ...)`, outside comments.
function providedIn(text) {
  const source = text.replace(/^\s*(?:\/\/|\/\*\*|\*).*$/gm, "");
  const names = new Set();
  for (const [, body] of source.matchAll(/provideHooks\(\{([^]*?)\}\);/g)) {
    for (const [, name] of `,${body},`.matchAll(/,\s*(\w+)\s*(?=[:,])/g)) names.add(name);
  }
  for (const [, name] of source.matchAll(/provideHook\("(\w+)"/g)) names.add(name);
  return names;
}

function pageModules(folder = pageJs) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return pageModules(path);
    return entry.name.endsWith(".js") && !entry.name.endsWith(".min.js") ? [path] : [];
  });
}

test("the modules named as a hook's providers provide it, and no other module does", () => {
  const declared = new Map(Object.entries(HOOK_PROVIDERS).map(([name, from]) => [name, [from].flat()]));
  const seen = new Map([...declared.keys()].map((name) => [name, []]));
  for (const file of pageModules()) {
    const module = relative(pageJs, file).replaceAll("\\", "/");
    if (module === "wiring/hooks.js") continue;
    for (const name of providedIn(readFileSync(file, "utf8"))) {
      assert.ok(seen.has(name), `${module} provides "${name}", which is no declared hook`);
      seen.get(name).push(module);
    }
  }
  for (const [name, providers] of declared) {
    assert.deepEqual([...seen.get(name)].sort(), [...providers].sort(), `the providers of "${name}"`);
  }
});
