// The pause of the background renders: a wait resolves at once without a
// pause, overlapping pauses hold it until the last is released, and a
// second release of the same pause does not release another one.
import { test } from "node:test";
import assert from "node:assert/strict";
import { backgroundRendersAllowed, pauseBackgroundRenders } from "../../../public/js/render/background-renders.js";

// Whether `promise` has resolved once pending callbacks and timers have run.
async function settled(promise) {
  let done = false;
  promise.then(() => {
    done = true;
  });
  await new Promise((resolve) => setTimeout(resolve, 1));
  return done;
}

test("without a pause the renders go on at once", async () => {
  assert.equal(await settled(backgroundRendersAllowed()), true);
});

test("overlapping pauses hold the renders until the last one is released", async () => {
  const first = pauseBackgroundRenders();
  const second = pauseBackgroundRenders();
  const early = backgroundRendersAllowed();
  assert.equal(await settled(early), false);
  first();
  first();
  const late = backgroundRendersAllowed();
  assert.equal(await settled(early), false, "the second pause still holds");
  assert.equal(await settled(late), false);
  second();
  assert.equal(await settled(early), true);
  assert.equal(await settled(late), true);
  assert.equal(await settled(backgroundRendersAllowed()), true);
});
