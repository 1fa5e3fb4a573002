// The workflow file's shape as written and the reading of parsed values,
// with every refusal message checked against the value that causes it.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  QUILLSPAN_WORKFLOW_VERSION,
  createQuillspanWorkflow,
  parseQuillspanWorkflow,
  serializeQuillspanWorkflow,
} from "../../src/automation/workflow-core";

const validStep = { id: "step_1", type: "add-text", config: { text: "Hello" } };
const file = (fields: Record<string, unknown>) => ({
  format: "quillspan-workflow",
  version: 1,
  steps: [validStep],
  ...fields,
});

describe("createQuillspanWorkflow", () => {
  test("writes format, version, steps, output in that order, two-space indented, one final line feed", () => {
    const text = serializeQuillspanWorkflow(
      createQuillspanWorkflow([validStep], { filenameTemplate: "a.pdf", mode: "combined" }),
    );
    assert.deepEqual(Object.keys(JSON.parse(text)), ["format", "version", "steps", "output"]);
    assert.ok(text.endsWith("}\n") && !text.endsWith("\n\n"), "exactly one final line feed");
    assert.match(text, /^\{\n {2}"format": "quillspan-workflow",\n {2}"version": 1,\n/);
    assert.equal(QUILLSPAN_WORKFLOW_VERSION, 1);
  });

  test("reduces steps to id, type, config as deep copies; output only when given", () => {
    const config = { text: "x", nested: { list: [1] } };
    const step = { id: "s", type: "add-text", config, elementIds: ["el_1"], extra: true };
    const workflow = createQuillspanWorkflow([step, { id: "t", type: "flatten", config: null }]);
    assert.deepEqual(workflow.steps, [
      { id: "s", type: "add-text", config },
      { id: "t", type: "flatten", config: {} },
    ]);
    assert.equal("output" in workflow, false);
    config.nested.list.push(2);
    assert.deepEqual(
      (workflow.steps[0].config as typeof config).nested,
      { list: [1] },
      "later edits do not reach the file",
    );
  });
});

describe("parseQuillspanWorkflow refusals", () => {
  const cases: Array<[string, unknown, string]> = [
    ["null", null, "Workflow must be a JSON object."],
    ["an array", [file({})], "Workflow must be a JSON object."],
    ["a number", 5, "Workflow must be a JSON object."],
    ["missing", undefined, "Workflow must be a JSON object."],
    ["another format", file({ format: "quillspan-workflow2" }), "Unsupported workflow format."],
    ["no format", { version: 1, steps: [] }, "Unsupported workflow format."],
    ["version as text", file({ version: "1" }), "Unsupported workflow version 1."],
    ["version missing", { format: "quillspan-workflow", steps: [] }, "Unsupported workflow version undefined."],
    ["version 2", file({ version: 2 }), "Unsupported workflow version 2."],
    ["steps an object", file({ steps: {} }), "Workflow steps must be an array."],
    ["step 2 a string", file({ steps: [validStep, "x"] }), "Workflow step 2 must be an object."],
    ["step 1 an array", file({ steps: [[validStep]] }), "Workflow step 1 must be an object."],
    ["step 1 null", file({ steps: [null] }), "Workflow step 1 must be an object."],
    ["type blank", file({ steps: [validStep, { type: "  ", config: {} }] }), "Workflow step 2 is missing its type."],
    ["type a number", file({ steps: [{ type: 3, config: {} }] }), "Workflow step 1 is missing its type."],
    [
      "config null on step 2",
      file({ steps: [validStep, { type: "flatten", config: null }] }),
      "Workflow step 2 has an invalid config.",
    ],
    ["config an array", file({ steps: [{ type: "flatten", config: [] }] }), "Workflow step 1 has an invalid config."],
    ["config missing", file({ steps: [{ type: "flatten" }] }), "Workflow step 1 has an invalid config."],
    ["first failing step wins", file({ steps: [{ config: {} }, null] }), "Workflow step 1 is missing its type."],
  ];
  for (const [name, value, message] of cases) {
    test(name, () => assert.throws(() => parseQuillspanWorkflow(value), { message }));
  }
});

describe("parseQuillspanWorkflow results", () => {
  test("keeps text ids only, drops unknown members and a non-object output", () => {
    const parsed = parseQuillspanWorkflow(
      file({
        steps: [validStep, { id: 7, type: "flatten", config: {} }],
        output: "combined",
        comment: "dropped",
      }),
    );
    assert.deepEqual(parsed, {
      format: "quillspan-workflow",
      version: 1,
      steps: [validStep, { type: "flatten", config: {} }],
    });
  });

  test("round trip of a written file gives the same workflow", () => {
    const written = createQuillspanWorkflow([validStep], { filenameTemplate: "{{name}}.pdf", mode: "separate" });
    assert.deepEqual(parseQuillspanWorkflow(JSON.parse(serializeQuillspanWorkflow(written))), written);
  });
});
