// When the faces get declared: after the markup, at idle or after a short
// delay, then the page's scale factors; with a fake window.
import { test } from "node:test";
import assert from "node:assert/strict";
import { scheduleFaceRegistration } from "../../../public/js/fonts/page-setup.js";

// A window whose timers and idle callbacks run only when the test says so.
function fakeWindow({ readyState = "complete", idle = true } = {}) {
  const queued = [];
  const listeners = [];
  const win = {
    events: [],
    document: {
      readyState,
      addEventListener: (type, listener, options) => listeners.push({ type, listener, options }),
    },
    setTimeout: (callback, delay) => queued.push({ kind: "timeout", callback, delay }),
    queued,
    fire(type) {
      for (const entry of listeners.filter((item) => item.type === type)) entry.listener();
    },
    listeners,
  };
  if (idle)
    win.requestIdleCallback = (callback, options) => queued.push({ kind: "idle", callback, timeout: options?.timeout });
  return win;
}

const flush = () => new Promise((resolve) => setImmediate(resolve));

test("registers at idle with a 1200 ms limit, then recomputes the scale factors", async () => {
  const win = fakeWindow();
  const afterRegistration = () => win.events.push("scale factors");
  scheduleFaceRegistration(win, () => win.events.push("register"), { afterRegistration });
  assert.deepEqual(
    win.queued.map(({ kind, timeout }) => [kind, timeout]),
    [["idle", 1200]],
  );
  assert.deepEqual(win.events, []);
  win.queued[0].callback();
  await flush();
  assert.deepEqual(win.events, ["register", "scale factors"]);
});

test("without idle callbacks it waits 200 ms; while the markup loads it waits for it", () => {
  const win = fakeWindow({ readyState: "loading", idle: false });
  scheduleFaceRegistration(win, () => win.events.push("register"));
  assert.deepEqual(win.queued, []);
  assert.deepEqual(
    win.listeners.map(({ type, options }) => [type, options]),
    [["DOMContentLoaded", { once: true }]],
  );
  win.fire("DOMContentLoaded");
  assert.deepEqual(
    win.queued.map(({ kind, delay }) => [kind, delay]),
    [["timeout", 200]],
  );
  win.queued[0].callback();
  assert.deepEqual(win.events, ["register"]);
});

test("a failing scale-factor update is logged, not thrown", async () => {
  const win = fakeWindow();
  const warnings = [];
  const afterRegistration = async () => {
    throw new Error("no canvas");
  };
  scheduleFaceRegistration(win, () => {}, { afterRegistration, log: { warn: (message) => warnings.push(message) } });
  win.queued[0].callback();
  await flush();
  assert.deepEqual(warnings, ["Failed to update scale factors"]);
});
