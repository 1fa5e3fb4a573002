import assert from "node:assert/strict";
import { test } from "node:test";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";
import type { FontMetrics } from "../../../src/zez-aduz/redaction/font-metrics";
import {
  applyGeometryOperator,
  createGeometryState,
  type GeometryState,
} from "../../../src/zez-aduz/redaction/geometry-state";
import { multiplyMatrices } from "../../../src/zez-aduz/redaction/matrix";

const METRICS: FontMetrics = { bytesPerCode: 1, widthOf: () => 500, ascent: 800, descent: -200 };

function run(
  source: string,
  state: GeometryState = createGeometryState(),
): { state: GeometryState; results: boolean[] } {
  const requested: string[] = [];
  const results = parseContentStreamOperations(source).map((operation) =>
    applyGeometryOperator(state, operation, (name) => {
      requested.push(name);
      return name === "F1" ? METRICS : undefined;
    }),
  );
  return { state, results };
}

test("the product applies its right matrix first", () => {
  const scale = [2, 0, 0, 3, 0, 0] as const;
  const move = [1, 0, 0, 1, 5, 7] as const;
  assert.deepEqual(multiplyMatrices(scale, move), [2, 0, 0, 3, 10, 21]);
  assert.deepEqual(multiplyMatrices(move, scale), [2, 0, 0, 3, 5, 7]);
});

test("cm concatenates onto the CTM, q and Q save and restore the graphics part but not the text matrices", () => {
  const { state } = run("2 0 0 2 10 10 cm q 1 0 0 1 5 0 cm BT /F1 9 Tf 3 Tc 4 Tw 80 Tz 12 TL 2 Ts 20 30 Td Q");
  assert.deepEqual(state.graphics.ctm, [2, 0, 0, 2, 10, 10]);
  assert.deepEqual([state.graphics.fontSize, state.graphics.charSpacing, state.graphics.fontKnown], [0, 0, false]);
  assert.deepEqual(state.textMatrix, [1, 0, 0, 1, 20, 30]);
  const unbalanced = run("Q Q 1 0 0 1 3 4 cm").state;
  assert.deepEqual(unbalanced.graphics.ctm, [1, 0, 0, 1, 3, 4]);
});

test("text positioning follows Td, TD, Tm and T* from the line matrix", () => {
  const { state } = run("BT 2 0 0 2 100 100 Tm 5 -10 TD T* 1 1 Td");
  // TD sets the leading to 10; each move happens in the line matrix's space.
  assert.equal(state.graphics.leading, 10);
  assert.deepEqual(state.lineMatrix, [2, 0, 0, 2, 112, 62]);
  assert.deepEqual(state.textMatrix, state.lineMatrix);
  assert.deepEqual(run("BT 5 5 Td BT").state.textMatrix, [1, 0, 0, 1, 0, 0]);
});

test("Tf takes its size and the resolved metrics, and a font that cannot be measured drops them", () => {
  const measured = run("/F1 11 Tf").state.graphics;
  assert.deepEqual([measured.fontSize, measured.fontKnown, measured.fontMetrics], [11, true, METRICS]);
  const unmeasured = run("/F1 11 Tf /F2 7 Tf").state.graphics;
  assert.deepEqual([unmeasured.fontSize, unmeasured.fontKnown, unmeasured.fontMetrics], [7, true, undefined]);
});

test("operands of the wrong kind or count answer false and change nothing", () => {
  const malformed = [
    "1 0 0 1 5 cm",
    "1 0 0 1 5 /x cm",
    "5 Td",
    "1 2 3 TD",
    "1 0 0 1 0 Tm",
    "/F1 Tf",
    "11 /F1 Tf",
    "(x) Tc",
    "Tw",
    "1 2 Tz",
    "/a TL",
    "Ts",
  ];
  for (const source of malformed) {
    const before = run("2 0 0 2 1 1 cm BT /F1 9 Tf 3 Tc 4 0 Td").state;
    const snapshot = JSON.stringify(before);
    const { results } = run(source, before);
    assert.deepEqual(results, [false], source);
    assert.equal(JSON.stringify(before), snapshot, source);
  }
  assert.deepEqual(run("0 0 m 10 10 l S /Im1 Do").results, [true, true, true, true]);
});

test("a form's state copies the invoker's graphics part under its own CTM, with a fresh stack and text matrices", () => {
  const invoker = run("q BT /F1 9 Tf 3 Tc 50 50 Td").state;
  const form = createGeometryState([1, 0, 0, 1, 7, 7], invoker.graphics);
  assert.deepEqual(form.graphics, { ...invoker.graphics, ctm: [1, 0, 0, 1, 7, 7] });
  assert.deepEqual([form.stack, form.textMatrix, form.lineMatrix], [[], [1, 0, 0, 1, 0, 0], [1, 0, 0, 1, 0, 0]]);
  run("5 Tc", form);
  assert.equal(invoker.graphics.charSpacing, 3);
  const fresh = createGeometryState();
  assert.deepEqual(
    [fresh.graphics.horizontalScale, fresh.graphics.fontSize, fresh.graphics.ctm],
    [100, 0, [1, 0, 0, 1, 0, 0]],
  );
});
