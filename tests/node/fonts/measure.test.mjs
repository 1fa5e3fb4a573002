// Text measurement against a fake canvas context whose glyphs all have the
// same advance.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createTextMeasurer, measureTextMetricsWith } from "../../../public/js/fonts/measure.js";

// Every character is `advance` × the size in px wide; "M" reports the given
// font ascent and descent (or none).
function fakeContext({ advance = 0.5, ascent = 0.8, descent = 0.25 } = {}) {
  const context = {
    font: "",
    fonts: [],
    measureText(text) {
      const size = Number(/(\d+(?:\.\d+)?)px/.exec(this.font)[1]);
      const metrics = { width: text.length * advance * size };
      if (ascent !== null) metrics.fontBoundingBoxAscent = ascent * size;
      if (descent !== null) metrics.fontBoundingBoxDescent = descent * size;
      return metrics;
    },
  };
  return new Proxy(context, {
    set(target, key, value) {
      if (key === "font") target.fonts.push(value);
      target[key] = value;
      return true;
    },
  });
}

test("width is the widest line rounded up plus 10; height the line height times the lines plus 4", () => {
  const cases = [
    // text, size, expected {width, height}
    ["", 20, { width: 10, height: Math.ceil(20 * 1.05) + 4 }],
    ["abc", 20, { width: 30 + 10, height: 21 + 4 }],
    ["ab\nabcde\nc", 10, { width: 25 + 10, height: Math.ceil(10.5 * 3) + 4 }],
    ["a\r\nbb", 10, { width: 10 + 10, height: 21 + 4 }],
    ["abc", 13, { width: Math.ceil(19.5) + 10, height: Math.ceil(13.65) + 4 }],
  ];
  for (const [text, size, expected] of cases) {
    assert.deepEqual(measureTextMetricsWith(fakeContext(), text, "lato-regular", size), expected, JSON.stringify(text));
  }
});

test("the size stands in for an unknown ascent and 0.2 × the size for an unknown descent", () => {
  const context = fakeContext({ ascent: null, descent: null });
  assert.deepEqual(measureTextMetricsWith(context, "x\ny", "serif", 10), {
    width: 5 + 10,
    height: Math.ceil(12 * 2) + 4,
  });
});

test("the context gets style, weight, size and family in the CSS font order", () => {
  const context = fakeContext();
  measureTextMetricsWith(context, "x", '"arial-bold", Helvetica', 12, "bold", "italic");
  measureTextMetricsWith(context, "x", "courier-regular", 9.5);
  assert.deepEqual(context.fonts, ['italic bold 12px "arial-bold", Helvetica', "normal normal 9.5px courier-regular"]);
});

test("the page measurer makes its context once, on first use", () => {
  let made = 0;
  const measure = createTextMeasurer(() => {
    made += 1;
    return fakeContext();
  });
  assert.equal(made, 0);
  assert.deepEqual(measure("", "x", 10), { width: 10, height: Math.ceil(10.5) + 4 });
  measure("abc", "x", 10);
  assert.equal(made, 1);
});
