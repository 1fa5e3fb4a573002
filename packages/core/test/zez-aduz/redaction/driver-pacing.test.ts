import assert from "node:assert/strict";
import { test } from "node:test";
// @ts-expect-error: a plain module of the fixtures, without types.
import { bookmarksDocument } from "../../../../../tests/fixtures/redaction/bookmarks-document.mjs";
import { redact } from "./driver-fixtures";

const BOX = { x: 60, y: 690, width: 300, height: 30 };

// The zero-delay timers started while `run` runs (a browser delays each by
// 4 ms once they nest, so one a few objects is most of a large file's time).
async function zeroTimersDuring(run: () => Promise<unknown>): Promise<number> {
  const original = globalThis.setTimeout;
  let count = 0;
  globalThis.setTimeout = ((handler: () => void, delay?: number, ...rest: unknown[]) => {
    if (!delay) count += 1;
    return original(handler, delay, ...rest);
  }) as typeof setTimeout;
  try {
    await run();
  } finally {
    globalThis.setTimeout = original;
  }
  return count;
}

test("the redaction's load and save do not wait on a timer for every few objects", async () => {
  const redactOne = (count: number) => () =>
    redact(bookmarksDocument(count) as Uint8Array, [{ page: 1, pageHeight: 792, boxes: [BOX] }]);
  const small = await zeroTimersDuring(redactOne(20));
  const large = await zeroTimersDuring(redactOne(5000));
  // 5,000 bookmarks are 5,050 more objects: a yield every hundred (load) and
  // every fifty (save) would add about 150 timers.
  assert.ok(large - small < 10, `${small} timers for 20 bookmarks, ${large} for 5,000`);
});
