// The step store: a change edits the step and reaches every listener in the
// order they subscribed; an unknown step changes nothing and tells no one.
import { afterEach, test } from "node:test";
import assert from "node:assert/strict";
import { resetAutomationState, setAutomationWorkflow } from "../../../../public/js/state/automation-state.js";
import {
  onStepsChanged,
  panelChanged,
  stepsChanged,
  updateStep,
} from "../../../../public/js/automation/sidebar/step-store.js";

const subscriptions = [];
function listen(name, heard) {
  subscriptions.push(onStepsChanged((change) => heard.push([name, change])));
}

afterEach(() => {
  for (const end of subscriptions.splice(0)) end();
  resetAutomationState();
});

test("an update merges into the configuration, normalises the font and reaches the listeners in order", () => {
  const step = { id: "step_1", type: "add-text", config: { text: "a", fontSize: 12 } };
  setAutomationWorkflow([step]);
  const heard = [];
  listen("elements", heard);
  listen("list", heard);
  updateStep("step_1", { text: "b", fontFamily: "Times New Roman" });
  assert.deepEqual(step.config, { text: "b", fontSize: 12, fontFamily: "timesnewroman" });
  assert.deepEqual(
    heard.map(([name]) => name),
    ["elements", "list"],
  );
  assert.deepEqual(heard[0][1], {
    kind: "update",
    id: "step_1",
    changes: { text: "b", fontFamily: "timesnewroman" },
  });
  assert.equal(heard[0][1], heard[1][1], "every listener sees the same change");
});

test("a step without a configuration gets one; an unknown id changes nothing and tells no one", () => {
  const bare = { id: "step_2", type: "flatten", config: null };
  setAutomationWorkflow([bare]);
  const heard = [];
  listen("list", heard);
  updateStep("step_2", { note: 1 });
  assert.deepEqual(bare.config, { note: 1 });
  heard.length = 0;
  updateStep("step_missing", { note: 2 });
  updateStep("__proto__", { polluted: true });
  assert.deepEqual(heard, []);
  assert.equal({}.polluted, undefined);
});

test("list and panel changes carry their kind; an ended subscription hears nothing more", () => {
  const heard = [];
  listen("a", heard);
  const end = onStepsChanged((change) => heard.push(["b", change]));
  stepsChanged();
  panelChanged("step_3");
  end();
  stepsChanged();
  assert.deepEqual(heard, [
    ["a", { kind: "list" }],
    ["b", { kind: "list" }],
    ["a", { kind: "panel", id: "step_3" }],
    ["b", { kind: "panel", id: "step_3" }],
    ["a", { kind: "list" }],
  ]);
});
