import assert from "node:assert/strict";
import { test } from "node:test";
import { createMeasureContext } from "../../../src/zez-aduz/browser/measure-context";
import { createCallMeasureContext } from "../../../src/zez-aduz/rewrite/call-measure-context";

const context = { font: "", measureText: (text: string) => ({ width: text.length }) };

test("the measuring context comes from a 1 x 1 offscreen canvas, else a document canvas, else none", () => {
  const sizes: number[][] = [];
  class OffscreenCanvas {
    constructor(width: number, height: number) {
      sizes.push([width, height]);
    }
    getContext(): unknown {
      return context;
    }
  }
  const documentCanvas = { createElement: () => ({ getContext: () => context }) };
  assert.equal(createMeasureContext({ OffscreenCanvas, document: documentCanvas }), context);
  assert.deepEqual(sizes, [[1, 1]]);
  assert.equal(createMeasureContext({ document: documentCanvas }), context);
  class Refusing {
    getContext(): unknown {
      throw new Error("no 2d");
    }
  }
  const cases = [
    {},
    { OffscreenCanvas: Refusing },
    { document: { createElement: () => ({ getContext: () => null }) } },
  ];
  for (const globals of cases) assert.equal(createMeasureContext(globals), undefined);
});

test("each call asks its environment once, on first use, and keeps the answer for the call", () => {
  let asked = 0;
  const source = () => {
    asked += 1;
    return context;
  };
  const first = createCallMeasureContext(source);
  assert.equal(asked, 0);
  assert.equal(first(), context);
  assert.equal(first(), context);
  assert.equal(asked, 1);
  createCallMeasureContext(source)();
  assert.equal(asked, 2);
});
