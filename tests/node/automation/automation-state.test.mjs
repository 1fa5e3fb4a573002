// The automation state module: what its setters keep, the window's live
// properties over the same variables in both directions, and the element
// model reading the step list from it.
import { afterEach, test } from "node:test";
import assert from "node:assert/strict";
import * as state from "../../../public/js/state/automation-state.js";
import { publishOnto } from "../support/window-publication.mjs";
import { findAutomationStepIdForElement } from "../../../public/js/elements/element-kind.js";

afterEach(() => state.resetAutomationState());

test("the setters keep a list, two booleans and null for what is absent", () => {
  const cases = [
    ["setAutomationWorkflow", "getAutomationWorkflow", null, []],
    ["setAutomationWorkflow", "getAutomationWorkflow", "steps", []],
    ["setAutomationMode", "getAutomationMode", "yes", false],
    ["setAutomationMode", "getAutomationMode", true, true],
    ["setIsGeneratingBatch", "getIsGeneratingBatch", 1, false],
    ["setPlacementMode", "getPlacementMode", undefined, null],
    ["setAutomationCSVData", "getAutomationCSVData", undefined, null],
  ];
  for (const [set, get, written, kept] of cases) {
    state[set](written);
    assert.deepEqual(state[get](), kept, `${set}(${String(written)})`);
  }
  const steps = [{ id: "s1" }];
  state.setAutomationWorkflow(steps);
  assert.equal(state.getAutomationWorkflow(), steps, "the list itself is kept, not a copy");
});

test("setAutomationState answers the values before, refuses unknown names and reset restores the defaults", () => {
  const before = state.setAutomationState({ automationMode: true, placementMode: { stepId: "s", type: "add-text" } });
  assert.deepEqual(before, { automationMode: false, placementMode: null });
  assert.equal(state.getAutomationMode(), true);
  assert.throws(() => state.setAutomationState({ automationWorkflowz: [] }), /Unknown automation state/);
  const list = state.getAutomationWorkflow();
  list.push({ id: "x" });
  state.resetAutomationState();
  assert.equal(state.getPlacementMode(), null);
  assert.deepEqual(state.getAutomationWorkflow(), []);
  assert.notEqual(state.getAutomationWorkflow(), list, "a new empty list after a reset");
});

test("the published properties read and write the module's variables, and carry over a value set before", () => {
  const target = { automationCSVData: { headers: ["a"], rows: [] }, unrelated: 1 };
  publishOnto(target, "state/automation-state.js", state.windowPublication);
  const onWindow = state.AUTOMATION_STATE_NAMES.filter(
    (name) => !state.TEST_ONLY_AUTOMATION_STATE_NAMES.includes(name),
  );
  assert.deepEqual(Object.keys(target).sort(), [...onWindow, "unrelated", "__QUILLSPAN_TEST__"].sort());
  assert.deepEqual(Object.keys(target.__QUILLSPAN_TEST__), [...state.TEST_ONLY_AUTOMATION_STATE_NAMES]);
  assert.deepEqual(state.getAutomationCSVData(), { headers: ["a"], rows: [] }, "the earlier plain value is kept");
  for (const name of onWindow) {
    assert.equal(typeof Object.getOwnPropertyDescriptor(target, name).get, "function", name);
  }
  state.setPendingAutomationComment({ stepId: "s" });
  assert.deepEqual(target.__QUILLSPAN_TEST__.pendingAutomationComment, { stepId: "s" });
  target.currentSignatureStepId = "step_9";
  assert.equal(state.getCurrentSignatureStepId(), "step_9");
  state.setAutomationMarkupStepId("step_3");
  assert.equal(target.automationMarkupStepId, "step_3");
  target.automationWorkflow = undefined;
  assert.deepEqual(target.automationWorkflow, [], "a write through the window is kept as the setter keeps it");
});

test("the element model finds a node's owning step in the automation state's list", () => {
  const node = { dataset: { elementId: "el_7" }, classList: { contains: () => false }, className: "" };
  assert.equal(findAutomationStepIdForElement(node, 1), null);
  state.setAutomationWorkflow([
    { id: "s1", elementIds: ["el_1"] },
    { id: "s2", elementIds: ["el_7"] },
  ]);
  assert.equal(findAutomationStepIdForElement(node, 1), "s2");
});
