// The workers' one import rule (public/lib/import-once.js): one import while
// pending or fulfilled, shared by every caller; after a rejection the next
// call imports again.
import assert from "node:assert/strict";
import { test } from "node:test";
import "../../public/lib/import-once.js";

const { importOnce } = globalThis;

test("a successful import is made once and shared, also by callers while it is pending", async () => {
  let calls = 0;
  const load = importOnce(async () => {
    calls += 1;
    return { bundle: calls };
  });
  const [a, b] = await Promise.all([load(), load()]);
  assert.equal(a, b);
  assert.equal(await load(), a);
  assert.equal(calls, 1);
});

test("a failed import is seen by every caller that shared it, and the next call imports again", async () => {
  let calls = 0;
  const load = importOnce(async () => {
    calls += 1;
    if (calls === 1) throw new Error("the bundle did not load");
    return "bundle";
  });
  const shared = await Promise.allSettled([load(), load()]);
  assert.deepEqual(
    shared.map((result) => result.status),
    ["rejected", "rejected"],
  );
  assert.equal(shared[0].reason.message, "the bundle did not load");
  assert.equal(calls, 1);
  assert.equal(await load(), "bundle");
  assert.equal(await load(), "bundle");
  assert.equal(calls, 2);
});
