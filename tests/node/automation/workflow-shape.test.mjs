// The workflow file's shape check on hostile files of the sizes that broke
// the import (a 280 MB file of nested arrays, a 20 MB one, a flat 290 MB
// one of 8.2 million steps), made as files that generate their bytes as
// they are sliced: each is refused after reading only a bounded prefix, in
// a time judged against reading a well-formed workflow in the same run.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  MAX_WORKFLOW_JSON_DEPTH,
  TOO_DEEP_MESSAGE,
  TOO_MUCH_STRUCTURE_MESSAGE,
  readCheckedWorkflowText,
} from "../../../public/js/automation/workflow-file/json-shape.js";

const MEBIBYTE = 1024 * 1024;

// A file-like value of `size` bytes whose byte at `position` is `byteAt(position)`;
// it counts the bytes sliced and refuses a read of its whole text.
function generatedFile(size, byteAt) {
  const file = {
    size,
    sliced: 0,
    slice(start, end) {
      const stop = Math.min(size, end);
      const bytes = new Uint8Array(Math.max(0, stop - start));
      for (let index = 0; index < bytes.length; index++) bytes[index] = byteAt(start + index);
      file.sliced += bytes.length;
      return { arrayBuffer: async () => bytes.buffer };
    },
    text: async () => {
      if (size > 64 * MEBIBYTE) throw new Error("the whole text was read");
      const bytes = new Uint8Array(size);
      for (let index = 0; index < size; index++) bytes[index] = byteAt(index);
      return new TextDecoder().decode(bytes);
    },
  };
  return file;
}

const textFile = (text) => {
  const bytes = new TextEncoder().encode(text);
  return generatedFile(bytes.length, (index) => bytes[index]);
};

const STEP = '{"id":"s","type":"add-text","config":{"text":"a","page":1}},';
const flatSteps = (size) =>
  generatedFile(size, (index) => (index === 0 ? 0x5b : STEP.charCodeAt((index - 1) % STEP.length)));
const nestedArrays = (size) => generatedFile(size, (index) => (index < size / 2 ? 0x5b : 0x5d));

function workflowText(steps, extra = {}) {
  return JSON.stringify({ format: "quillspan-workflow", version: 1, steps, ...extra }, null, 2);
}

test("hostile workflow files are refused after a bounded prefix, in a time judged against a real workflow", async () => {
  // The baseline: a workflow of 1000 steps, checked and read whole.
  const real = textFile(
    workflowText(
      Array.from({ length: 1000 }, (_, index) => ({
        id: `step_${index}`,
        type: "add-text",
        config: { text: `Dear {{name}}, line ${index}`, page: 1, x: 10, y: 20, fontSize: 12, color: "#000000" },
      })),
    ),
  );
  assert.ok(real.size > 100_000 && real.size < 1_000_000, `a 1000-step workflow is ${real.size} bytes`);
  let baseline = Infinity;
  for (let run = 0; run < 3; run++) {
    const started = performance.now();
    assert.equal(JSON.parse(await readCheckedWorkflowText(real)).steps.length, 1000);
    baseline = Math.min(baseline, performance.now() - started);
  }
  const cases = [
    { name: "280 MB of nested arrays", file: nestedArrays(280 * 1000 * 1000), message: TOO_DEEP_MESSAGE },
    { name: "20 MB of nested arrays", file: nestedArrays(20 * 1000 * 1000), message: TOO_DEEP_MESSAGE },
    {
      name: "a flat 290 MB file of 8.2 M steps",
      file: flatSteps(290 * 1000 * 1000),
      message: TOO_MUCH_STRUCTURE_MESSAGE,
    },
  ];
  for (const { name, file, message } of cases) {
    const started = performance.now();
    await assert.rejects(readCheckedWorkflowText(file), { message }, name);
    const ms = performance.now() - started;
    // One slice of 1 MiB for the nested files; the flat one stops within its first 16 MiB.
    assert.ok(file.sliced <= 16 * MEBIBYTE, `${name}: ${file.sliced} bytes read`);
    assert.ok(ms < 100 * baseline + 100, `${name}: ${Math.round(ms)} ms against ${Math.round(baseline)} ms`);
  }
});

test("the shape check keeps what a workflow may hold: long texts, escaped quotes, the deepest configuration", async () => {
  // A merge file carried as 20 MB of base64 text is text, not structure.
  const merge = textFile(
    workflowText([{ type: "merge-pdfs", config: { files: [{ data: "QUJD".repeat(5_000_000) }] } }]),
  );
  assert.ok(JSON.parse(await readCheckedWorkflowText(merge)));
  // Brackets and quotes inside texts do not count.
  const tricky = textFile(workflowText([{ type: "add-text", config: { text: `${"[".repeat(500)}\\"{{x}}\\"` } }]));
  assert.equal(JSON.parse(await readCheckedWorkflowText(tricky)).steps[0].config.text.length, 509);
  // Nesting up to the bound passes; one level more is refused.
  const nested = (levels) => `${"[".repeat(levels)}${"]".repeat(levels)}`;
  assert.ok(await readCheckedWorkflowText(textFile(nested(MAX_WORKFLOW_JSON_DEPTH))));
  await assert.rejects(readCheckedWorkflowText(textFile(nested(MAX_WORKFLOW_JSON_DEPTH + 1))), {
    message: TOO_DEEP_MESSAGE,
  });
});
