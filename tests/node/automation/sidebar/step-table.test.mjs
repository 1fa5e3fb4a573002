// The step table: every step type has its checks, summary and panel, and no
// behaviour table names a type the step types do not know; the facts the
// behaviour reads (content, data step, conditions) answer as before.
import { test } from "node:test";
import assert from "node:assert/strict";
import { STEP_TYPES, firstOfType, isContentMissing, stepsOfType } from "../../../../public/js/automation/step-types.js";
import { STEP_VALIDATION } from "../../../../public/js/automation/validation.js";
import { STEP_SUMMARIES } from "../../../../public/js/automation/sidebar/summaries.js";
import { STEP_PANELS } from "../../../../public/js/automation/sidebar/panels/index.js";
import { STEP_TABLE, stepRow } from "../../../../public/js/automation/sidebar/step-table.js";

const TYPES = Object.keys(STEP_TYPES).sort();

test("each behaviour table is keyed by exactly the step types", () => {
  for (const [name, table] of [
    ["validation", STEP_VALIDATION],
    ["summaries", STEP_SUMMARIES],
    ["panels", STEP_PANELS],
    ["step table", STEP_TABLE],
  ]) {
    assert.deepEqual(Object.keys(table).sort(), TYPES, name);
  }
  for (const type of TYPES) {
    const row = STEP_TABLE[type];
    assert.equal(typeof row.summary, "function", type);
    assert.equal(typeof row.panel, "function", type);
    assert.equal(row.name, STEP_TYPES[type].name, type);
    assert.equal(row.validate, STEP_VALIDATION[type], type);
  }
  assert.equal(stepRow("no-such-step"), null);
  assert.equal(stepRow("constructor"), null);
  assert.equal(stepRow("toString"), null);
});

test("only the data step goes without a condition and holds the variables", () => {
  const unconditioned = TYPES.filter((type) => !STEP_TYPES[type].conditioned);
  assert.deepEqual(unconditioned, ["add-variables"]);
  assert.deepEqual(
    TYPES.filter((type) => STEP_TYPES[type].holdsVariables),
    ["add-variables"],
  );
  assert.deepEqual(
    TYPES.filter((type) => STEP_TYPES[type].variableText),
    ["add-text"],
  );
});

test("captured content is missing by the type's own field; drawn paths stand in for a drawing", () => {
  // [type, config, missing]
  const cases = [
    ["add-image", {}, true],
    ["add-image", { imageData: "data:image/png;base64,AA" }, false],
    ["add-image", { signatureData: "data:image/png;base64,AA" }, true],
    ["add-signature", { signatureData: "data:image/png;base64,AA" }, false],
    ["add-signature", { paths: [[{ x: 1, y: 1 }]] }, true],
    ["add-freehand", { paths: [[{ x: 1, y: 1 }]] }, false],
    ["add-freehand", { paths: [] }, true],
    ["add-freehand", { signatureData: "data:image/png;base64,AA" }, false],
    ["add-text", {}, false],
    ["no-such-step", {}, false],
  ];
  for (const [type, config, missing] of cases) {
    assert.equal(isContentMissing({ type, config }), missing, `${type} ${JSON.stringify(config)}`);
  }
});

test("steps are found by type in workflow order; an absent workflow has none", () => {
  const steps = [{ id: "a", type: "split" }, null, { id: "b", type: "add-page" }, { id: "c", type: "split" }];
  assert.deepEqual(
    stepsOfType(steps, "split").map((step) => step.id),
    ["a", "c"],
  );
  assert.equal(firstOfType(steps, "add-page").id, "b");
  assert.equal(firstOfType(steps, "flatten"), null);
  assert.deepEqual(stepsOfType(undefined, "split"), []);
  assert.equal(firstOfType(null, "split"), null);
});
