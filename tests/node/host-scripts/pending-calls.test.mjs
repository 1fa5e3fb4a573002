// The calls waiting for the host settle exactly once, under their own id;
// channels hear the host's messages in order until they close.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadPiece } from "./pieces.mjs";

const { createPendingCalls, createChannels } = loadPiece("core/pending_calls", [
  "createPendingCalls",
  "createChannels",
]);

// A call whose promise the test can read: its id and how it ended.
function pendingCall(calls) {
  let id;
  const settled = new Promise((resolve, reject) => {
    id = calls.add(resolve, reject);
  }).then(
    (value) => ({ value }),
    (error) => ({ error }),
  );
  return { id, settled };
}

test("each call gets its own id and settles with its own answer, in any order", async () => {
  const calls = createPendingCalls();
  const [a, b, c] = [pendingCall(calls), pendingCall(calls), pendingCall(calls)];
  assert.deepEqual([a.id, b.id, c.id], [1, 2, 3]);
  assert.equal(calls.size, 3);
  calls.settle(c.id, true, { path: "/tmp/c" });
  calls.settle(a.id, false, "Command x not allowed by ACL");
  calls.settle(b.id, true, null);
  assert.deepEqual(await Promise.all([a.settled, b.settled, c.settled]), [
    { error: "Command x not allowed by ACL" },
    { value: null },
    { value: { path: "/tmp/c" } },
  ]);
  assert.equal(calls.size, 0);
});

test("a second answer, an unknown id and a dropped call change nothing", async () => {
  const calls = createPendingCalls();
  const first = pendingCall(calls);
  calls.settle(first.id, true, "first");
  calls.settle(first.id, false, "second");
  calls.settle(99, true, "nobody");
  calls.settle("1", true, "an id as text is another id");
  assert.deepEqual(await first.settled, { value: "first" });

  const dropped = pendingCall(calls);
  calls.drop(dropped.id);
  calls.settle(dropped.id, true, "too late");
  const later = pendingCall(calls);
  assert.notEqual(later.id, dropped.id, "ids are never reused");
  calls.settle(later.id, true, "later");
  assert.deepEqual(await later.settled, { value: "later" });
  const outcome = await Promise.race([dropped.settled, new Promise((resolve) => setImmediate(resolve, "open"))]);
  assert.equal(outcome, "open", "a dropped call is not settled by the table");
});

test("channels hear their own messages in order until closed, and name their id as JSON", () => {
  const { Channel, deliver } = createChannels();
  const heard = [];
  const progress = new Channel((message) => heard.push(["progress", message]));
  const other = new Channel((message) => heard.push(["other", message]));
  const silent = new Channel("not a function");
  assert.deepEqual(JSON.parse(JSON.stringify({ handler: progress })), { handler: { __quillspanChannel: progress.id } });
  deliver(progress.id, { event: "Started" });
  deliver(other.id, 1);
  deliver(progress.id, { event: "Progress", chunk: 10 });
  deliver(silent.id, "ignored");
  progress.close();
  deliver(progress.id, { event: "Finished" });
  deliver(12345, "no such channel");
  assert.deepEqual(heard, [
    ["progress", { event: "Started" }],
    ["other", 1],
    ["progress", { event: "Progress", chunk: 10 }],
  ]);
  assert.equal(new Set([progress.id, other.id, silent.id]).size, 3);
});
