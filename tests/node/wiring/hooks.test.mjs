// The wiring between layers: required hooks throw until provided, and the
// extension points of features not built yet run what registers there.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { HOOK_PROVIDERS, hooks, isHookProvided, provideHook, provideHooks } from "../../../public/js/wiring/hooks.js";
import {
  LATER_PART_POINTS,
  laterPartCount,
  laterParts,
  registerLaterPart,
} from "../../../public/js/wiring/later-parts.js";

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
});

test("the module named as each hook's provider provides it", () => {
  const pageJs = fileURLToPath(new URL("../../../public/js/", import.meta.url));
  for (const [name, provider] of Object.entries(HOOK_PROVIDERS)) {
    const source = readFileSync(join(pageJs, provider), "utf8");
    const provided = [...source.matchAll(/provideHooks\(\{([^]*?)\}\);/g)].map((match) => match[1]).join(",");
    assert.match(provided, new RegExp(`\\b${name}\\b`), `${provider} does not provide ${name}`);
  }
});

test("an extension point runs its handlers in registration order, and nothing while none registered", () => {
  assert.equal(laterParts.attachPageToolHandlers("box", 3), undefined);
  const order = [];
  registerLaterPart("attachPageToolHandlers", (box, page) => order.push(["fields", box, page]));
  registerLaterPart("attachPageToolHandlers", (box, page) => order.push(["redaction", box, page]));
  laterParts.attachPageToolHandlers("box", 3);
  assert.deepEqual(order, [
    ["fields", "box", 3],
    ["redaction", "box", 3],
  ]);
  assert.equal(laterPartCount("attachPageToolHandlers"), 2);
  assert.equal(laterPartCount("resetModes"), 0);
});

test("the extension points are the features still to come, and unknown points are refused", () => {
  assert.deepEqual(Object.keys(laterParts), Object.keys(LATER_PART_POINTS));
  assert.ok(Object.keys(laterParts).includes("clearPiiRedactionState"));
  // Landed features are wired directly, never through an extension point.
  for (const landed of ["updateZoom", "createPreviewThumbnails", "rerenderAnnotations", "scrollToPage"]) {
    assert.equal(Object.hasOwn(laterParts, landed), false, landed);
  }
  assert.throws(() => registerLaterPart("updateZoom", () => {}), /Unknown extension point "updateZoom"/);
  assert.throws(() => registerLaterPart("resetModes", null), TypeError);
});
