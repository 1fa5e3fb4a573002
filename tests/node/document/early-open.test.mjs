// The early open of a chosen PDF is taken over only by a load of the very
// same bytes on the same worker; any other load destroys it. Run against a
// stand-in library whose opens record whether they were destroyed.
import { test } from "node:test";
import assert from "node:assert/strict";

globalThis.window = globalThis;
const opens = [];
window.pdfjsLib = {
  GlobalWorkerOptions: { workerPort: null },
  // The library keeps one worker object per port.
  PDFWorker: {
    objects: new Map(),
    create({ port }) {
      if (!this.objects.has(port)) this.objects.set(port, { port });
      return this.objects.get(port);
    },
  },
  getDocument(options) {
    const task = {
      options,
      destroyed: false,
      promise: new Promise(() => {}),
      destroy: async () => {
        task.destroyed = true;
      },
    };
    opens.push(task);
    return task;
  },
};
globalThis.Worker = class {};
const { startEarlyOpen, takeEarlyOpen } = await import("../../../public/js/document/early-open.js");

function bytesOf(length, seed = 7) {
  return Uint8Array.from({ length }, (_, i) => (i * 31 + seed) & 0xff);
}

// `other(bytes)` answers the bytes a load brings for the early open of `bytes`.
const cases = [
  { name: "a copy of the same bytes", length: 4099, other: (b) => b.slice(), taken: true },
  {
    name: "the same bytes seen through an unaligned view",
    length: 4099,
    other: (b) => {
      const wider = new Uint8Array(b.length + 1);
      wider.set(b, 1);
      return wider.subarray(1);
    },
    taken: true,
  },
  {
    name: "one byte changed in a middle word",
    length: 4096,
    other: (b) => {
      const c = b.slice();
      c[2050] ^= 1;
      return c;
    },
    taken: false,
  },
  {
    name: "one byte changed among the bytes after the last whole word",
    length: 4099,
    other: (b) => {
      const c = b.slice();
      c[4098] ^= 0x80;
      return c;
    },
    taken: false,
  },
  {
    name: "one byte changed through an unaligned view",
    length: 4099,
    other: (b) => {
      const wider = new Uint8Array(b.length + 3);
      wider.set(b, 3);
      wider[3 + 17] ^= 4;
      return wider.subarray(3);
    },
    taken: false,
  },
  {
    name: "one byte more",
    length: 4096,
    other: (b) => {
      const c = new Uint8Array(b.length + 1);
      c.set(b);
      return c;
    },
    taken: false,
  },
];

test("an early open is taken over by the same bytes only; otherwise it is destroyed", async (t) => {
  for (const { name, length, other, taken } of cases) {
    await t.test(name, () => {
      const bytes = bytesOf(length);
      startEarlyOpen(bytes);
      const task = opens.at(-1);
      // Handed the library's object for the shared port, never one of its own
      // that destroying the open would take down.
      const shared = window.pdfjsLib.GlobalWorkerOptions.workerPort;
      assert.ok(shared, "the shared worker is warm");
      assert.equal(task.options.worker, window.pdfjsLib.PDFWorker.create({ port: shared }));
      const early = takeEarlyOpen(other(bytes));
      assert.equal(early?.task === task, taken);
      assert.equal(task.destroyed, !taken);
      assert.equal(takeEarlyOpen(bytes), null, "an early open is taken once");
    });
  }
});
