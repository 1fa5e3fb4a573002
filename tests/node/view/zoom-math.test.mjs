// Zoom arithmetic: steps with exact decimals, the limits, the fit presets
// for portrait and landscape pages, pinch scaling, layer transforms and
// the indicator's text.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  calculateZoomScale,
  layerTransform,
  MAX_ZOOM,
  MIN_ZOOM,
  pinchZoom,
  stepZoom,
  zoomPercentText,
} from "../../../public/js/view/zoom-math.js";

const repeat = (zoom, direction, times) => {
  let value = zoom;
  for (let i = 0; i < times; i++) value = stepZoom(value, direction);
  return value;
};

test("zoom steps land on exact tenths and stop at the limits", () => {
  const cases = [
    { from: 1, direction: 1, times: 3, expected: 1.3 },
    { from: 1, direction: -1, times: 3, expected: 0.7 },
    { from: 0.1, direction: 1, times: 2, expected: 0.3 },
    { from: 1, direction: 1, times: 90, expected: MAX_ZOOM },
    { from: 1, direction: -1, times: 20, expected: MIN_ZOOM },
    { from: MIN_ZOOM, direction: -1, times: 1, expected: MIN_ZOOM },
    { from: MAX_ZOOM, direction: 1, times: 1, expected: MAX_ZOOM },
    // A pinch leaves two decimals; a step rounds back to tenths.
    { from: 1.27, direction: 1, times: 1, expected: 1.4 },
    { from: 9.97, direction: 1, times: 1, expected: MAX_ZOOM },
    { from: 0.14, direction: -1, times: 1, expected: MIN_ZOOM },
  ];
  for (const { from, direction, times, expected } of cases) {
    assert.equal(repeat(from, direction, times), expected, `${from} stepped ${direction} x${times}`);
  }
  // Every tenth from 0.1 to 10 is reached exactly on the way up.
  let zoom = MIN_ZOOM;
  for (let tenth = 2; tenth <= 100; tenth++) {
    zoom = stepZoom(zoom, 1);
    assert.equal(zoom, tenth / 10);
  }
});

test("fit presets for a portrait and a landscape page", () => {
  const container = { width: 1040, height: 840 };
  // Letter at zoom 1 (816 x 1056 CSS px) and its landscape form.
  const portrait = { width: 1000, height: 2000 };
  const landscape = { width: 2000, height: 1000 };
  const smallPortrait = { width: 500, height: 400 };
  const cases = [
    { value: 1.75, content: portrait, landscape: false, expected: 1.75 },
    { value: "page-width", content: portrait, landscape: false, expected: 1 },
    { value: "page-height", content: portrait, landscape: false, expected: 0.4 },
    { value: "page-fit", content: portrait, landscape: false, expected: 0.4 },
    { value: "auto", content: portrait, landscape: false, expected: 1 },
    { value: "page-width", content: landscape, landscape: true, expected: 0.5 },
    { value: "page-height", content: landscape, landscape: true, expected: 0.8 },
    { value: "page-fit", content: landscape, landscape: true, expected: 0.5 },
    { value: "auto", content: landscape, landscape: true, expected: 0.5 },
    // "auto" enlarges a small portrait page to at most 1.25; other texts read as "auto".
    { value: "auto", content: smallPortrait, landscape: false, expected: 1.25 },
    { value: "anything", content: smallPortrait, landscape: false, expected: 1.25 },
    { value: "auto", content: smallPortrait, landscape: true, expected: 2 },
  ];
  for (const { value, content, landscape: isLandscape, expected } of cases) {
    const zoom = calculateZoomScale(value, container, content, isLandscape);
    assert.ok(Math.abs(zoom - expected) < 1e-12, `${value} of ${content.width}x${content.height}: ${zoom}`);
  }
  assert.ok(Number.isNaN(calculateZoomScale("page-fit", container, { width: 0, height: 100 }, false)));
  assert.ok(Number.isNaN(calculateZoomScale("auto", container, { width: Number.NaN, height: 100 }, false)));
});

test("a pinch scales the start zoom, rounds to hundredths and ignores small changes", () => {
  assert.equal(pinchZoom(1, 1.5, 1), 1.5);
  assert.equal(pinchZoom(1.2, 1.111, 1.2), 1.33);
  assert.equal(pinchZoom(1, 1.02, 1), null);
  assert.equal(pinchZoom(1, 1.03, 1), 1.03);
  assert.equal(pinchZoom(5, 4, 5), MAX_ZOOM);
  assert.equal(pinchZoom(0.5, 0.01, 0.5), MIN_ZOOM);
  assert.equal(pinchZoom(1, 0, 1), null);
  assert.equal(pinchZoom(1, Number.NaN, 1), null);
});

test("layer transforms put the zoom's scale before the rotation", () => {
  const cases = [
    [1, "0", "none"],
    [1, "90", "rotate(90deg) translateY(-100%)"],
    [2, "0", "scale(2)"],
    [1.5, "180", "scale(1.5) rotate(180deg) translate(-100%, -100%)"],
    [0.5, 270, "scale(0.5) rotate(270deg) translateX(-100%)"],
    [2, "45", "scale(2)"],
    [1, undefined, "none"],
  ];
  for (const [zoom, rotation, expected] of cases) assert.equal(layerTransform(zoom, rotation), expected);
});

test("the indicator shows whole percentages", () => {
  assert.deepEqual([1.2, 0.1, 10, 1.15, 0.07, 1.3].map(zoomPercentText), [
    "120%",
    "10%",
    "1000%",
    "115%",
    "7%",
    "130%",
  ]);
});
