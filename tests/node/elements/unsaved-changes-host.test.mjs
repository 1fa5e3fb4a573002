// The desktop host hears of every change of the page's unsaved-changes
// state, once per change, through its event bridge; a host without one, or
// whose emit fails, changes nothing for the page.
import { test } from "node:test";
import assert from "node:assert/strict";

const emitted = [];
let failing = false;
globalThis.window = {
  __QUILLSPAN_HOST__: {
    event: {
      emit(name, payload) {
        emitted.push([name, payload]);
        if (failing) throw new Error("bridge gone");
        return Promise.reject(new Error("rejected answers are ignored"));
      },
    },
  },
};
const state = await import("../../../public/js/elements/editor-state.js");
const EVENT = "quillspan://unsaved-changes";

test("each change of the state is told once; repeats are not", () => {
  state.setHasUnsavedChanges(false);
  assert.deepEqual(emitted, [], "the page starts with nothing to tell");
  state.markDocumentChanged();
  state.markDocumentChanged();
  state.setHasUnsavedChanges(true);
  state.setHasUnsavedChanges(false);
  state.setHasUnsavedChanges("yes");
  assert.deepEqual(emitted, [
    [EVENT, { unsaved: true }],
    [EVENT, { unsaved: false }],
  ]);
  assert.equal(state.getHasUnsavedChanges(), false);
});

test("an emit that throws leaves the state as set", () => {
  emitted.length = 0;
  failing = true;
  state.markDocumentChanged();
  failing = false;
  assert.equal(state.getHasUnsavedChanges(), true);
  assert.deepEqual(emitted, [[EVENT, { unsaved: true }]]);
});
