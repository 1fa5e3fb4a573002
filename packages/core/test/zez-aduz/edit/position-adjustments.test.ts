import assert from "node:assert/strict";
import { test } from "node:test";
import {
  applyPositionAdjustments,
  findAdjustablePositionOperation,
  type PositionAdjustment,
} from "../../../src/zez-aduz/edit/position-adjustments";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";
import { PDFDocument } from "../../../src/zez-aduz/streams/pdf-library";
import type { StreamPlan } from "../../../src/zez-aduz/text/page-text-operations";
import { spliceReplacements } from "./edit-fixtures";

const pdfDoc = await PDFDocument.create();

function plan(source: string, form?: { parent: number; operationIndex: number; matrix?: number[] }): StreamPlan {
  const stream = pdfDoc.context.flateStream(source, form?.matrix ? { Matrix: form.matrix } : {});
  const xObjectDict = pdfDoc.context.obj({});
  return {
    entry: {
      streamIndex: 0,
      stream,
      ...(form
        ? {
            parentDoInvocation: {
              parentStreamPlanIndex: form.parent,
              operationIndex: form.operationIndex,
              xObjectDict,
              name: "Fm",
            },
          }
        : {}),
      container: form ? { kind: "xobject", xObjectDict, name: "Fm" } : { kind: "direct", page: pdfDoc.context.obj({}) },
    },
    decodedSource: source,
    operations: parseContentStreamOperations(source),
    operationReplacements: new Map(),
  };
}

function indexOf(streamPlan: StreamPlan, operator: string, nth = 0): number {
  return streamPlan.operations
    .map((operation, index) => [operation.operator, index] as const)
    .filter(([name]) => name === operator)[nth][1];
}

const along = (streamPlanIndex: number, operationIndex: number, delta: number): PositionAdjustment => ({
  streamPlanIndex,
  operationIndex,
  delta,
  directionX: 1,
  directionY: 0,
});

test("shifts go through the inverse of the transformation in force, and the next line is shifted back", () => {
  const cases: [string, string][] = [
    ["BT 10 20 Td (a) Tj 0 -14 Td (b) Tj ET", "BT 16 20 Td (a) Tj -6 -14 Td (b) Tj ET"],
    // Half the shift under a CTM scaled by 2, whatever q and Q did before.
    [
      "q 3 0 0 3 0 0 cm Q 2 0 0 2 0 0 cm BT 10 20 Td (a) Tj 0 -14 Td (b) Tj ET",
      "q 3 0 0 3 0 0 cm Q 2 0 0 2 0 0 cm BT 13 20 Td (a) Tj -3 -14 Td (b) Tj ET",
    ],
    // A text matrix rotated a quarter turn: a page shift along x is text-space -y.
    ["BT 0 1 -1 0 100 100 Tm 5 5 Td (a) Tj ET", "BT 0 1 -1 0 100 100 Tm 5 -1 Td (a) Tj ET"],
    // A Tm takes the shift through the inverse CTM only.
    ["2 0 0 2 0 0 cm BT 1 0 0 1 10 20 Tm (a) Tj ET", "2 0 0 2 0 0 cm BT 1 0 0 1 13 20 Tm (a) Tj ET"],
  ];
  for (const [source, expected] of cases) {
    const streamPlan = plan(source);
    const td = streamPlan.operations.findIndex((operation) => operation.operator === "Td");
    const target = td >= 0 ? td : indexOf(streamPlan, "Tm");
    const warnings: string[] = [];
    applyPositionAdjustments([streamPlan], [along(0, target, 6)], 3, warnings);
    assert.equal(spliceReplacements(streamPlan), expected, source);
    assert.deepEqual(warnings, []);
  }
});

test("each stream starts at the transformation in force: after an earlier stream, and inside a form at its Do", () => {
  const first = plan("q 2 0 0 2 0 0 cm");
  const second = plan("BT 10 20 Td (a) Tj ET q 0.5 0 0 0.5 0 0 cm /Fm Do Q Q");
  const form = plan("BT 10 20 Td (b) Tj ET", {
    parent: 1,
    operationIndex: indexOf(second, "Do"),
    matrix: [4, 0, 0, 4, 0, 0],
  });
  const plans = [first, second, form];
  applyPositionAdjustments(plans, [along(1, indexOf(second, "Td"), 8), along(2, 1, 8)], 1, []);
  assert.match(spliceReplacements(second), /^BT 14 20 Td/u);
  // 2 × 0.5 × 4 = 4: the form's text space is four times the page's.
  assert.equal(spliceReplacements(form), "BT 12 20 Td (b) Tj ET");
});

test("a singular transform and a line that inherits a shift are reported, once each", () => {
  const singular = plan("0 0 0 0 0 0 cm BT 10 20 Td (a) Tj ET BT 1 2 Td (b) Tj ET");
  const warnings: string[] = [];
  applyPositionAdjustments(
    [singular],
    [along(0, indexOf(singular, "Td"), 5), along(0, indexOf(singular, "Td", 1), 5)],
    2,
    warnings,
  );
  assert.equal(singular.operationReplacements.size, 0);
  assert.deepEqual(warnings, ["Page 2: skipped a text position shift under a singular transform."]);
  const inheriting = plan("BT 10 20 Td (a) Tj T* (b) Tj (c) ' ET");
  applyPositionAdjustments([inheriting], [along(0, 1, 5)], 2, warnings);
  assert.deepEqual(warnings.slice(1), [
    "Page 2: a T* line after a shifted line inherits the shift; its layout may move slightly.",
  ]);
});

test("the adjustable operator is the nearest Tm, Td or TD before a show, not across BT, ET or other text", () => {
  const streamPlan = plan("BT 1 0 0 1 5 5 Tm 3 Tc (a) Tj 2 0 TD 0 Tw (b) Tj ET BT (c) Tj ET");
  const show = (nth: number): number => indexOf(streamPlan, "Tj", nth);
  assert.equal(findAdjustablePositionOperation(streamPlan, show(0)), indexOf(streamPlan, "Tm"));
  assert.equal(findAdjustablePositionOperation(streamPlan, show(1)), indexOf(streamPlan, "TD"));
  assert.equal(findAdjustablePositionOperation(streamPlan, show(2)), undefined);
});
