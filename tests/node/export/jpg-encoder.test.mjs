// The page-image encoder with stand-in workers: the canvas encodes whenever
// a worker cannot (none, refused, not ready, broken, too slow); ready
// workers take pages by load, their answers are matched by id, a canvas is
// emptied once its pixels are handed over, and close() ends every worker.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ENCODER_WORKERS, startJpegEncoder } from "../../../public/js/export/jpg-encoder.js";

const tick = (ms = 1) => new Promise((resolve) => setTimeout(resolve, ms));

// A canvas whose own toBlob answers a blob naming it.
function canvasOf(page, { width = 1275, height = 1650 } = {}) {
  return {
    page, width, height, toBlobCalls: 0,
    toBlob(callback, type, quality) {
      this.toBlobCalls += 1;
      assert.deepEqual([type, quality], ["image/jpeg", 0.9]);
      setTimeout(() => callback(new Blob([`canvas ${page}`], { type: "image/jpeg" })));
    },
  };
}

// Stand-in workers. `ready`: true, false, "never", "error" or "throw" (the
// constructor). A page request is answered after `delay(page)` ms with a
// JPEG naming the worker and page, or with what `answer(page)` gives.
function workerWorld({ ready = true, delay = () => 2, answer } = {}) {
  const world = { workers: [], requests: [] };
  class FakeWorker {
    constructor(url) {
      if (ready === "throw") throw new Error("refused by the policy");
      this.url = url;
      this.index = world.workers.length;
      this.terminated = false;
      world.workers.push(this);
      setTimeout(() => {
        if (ready === "error") this.onerror?.({ preventDefault() {} });
        else if (ready !== "never") this.onmessage?.({ data: { ready } });
      }, 2);
    }
    postMessage(message, transfer) {
      assert.deepEqual(transfer, [message.bitmap]);
      world.requests.push({ worker: this.index, ...message });
      const page = message.bitmap.page;
      setTimeout(() => {
        if (this.terminated) return;
        const data = answer?.(page, this) ?? { blob: new Blob([`worker ${this.index} page ${page}`], { type: "image/jpeg" }) };
        if (data === "error event") this.onerror?.({ preventDefault() {} });
        else this.onmessage?.({ data: { id: message.id, ...data } });
      }, delay(page));
    }
    terminate() {
      this.terminated = true;
    }
  }
  world.root = {
    Worker: ready === "absent" ? undefined : FakeWorker,
    createImageBitmap: async (canvas) => ({ page: canvas.page, width: canvas.width, height: canvas.height, close() {} }),
    location: { href: "http://127.0.0.1/index.html" },
  };
  return world;
}

test("where no worker can encode, the canvas does and the started workers are ended", async (t) => {
  for (const ready of ["absent", "throw", false, "error", "never"]) {
    await t.test(`worker: ${ready}`, async () => {
      const world = workerWorld({ ready });
      const encoder = startJpegEncoder({ root: world.root, readyLimitMs: 30 });
      await encoder.started;
      const canvas = canvasOf(1);
      const blob = await encoder.encode(canvas);
      assert.equal(await blob.text(), "canvas 1");
      assert.deepEqual([canvas.toBlobCalls, canvas.width, canvas.height], [1, 0, 0]);
      assert.equal(world.requests.length, 0);
      assert.ok(world.workers.every((worker) => worker.terminated));
      encoder.close();
    });
  }
});

test("ready workers: pages by load, answers by id, canvases emptied at hand-over, all ended by close", async () => {
  // Page 1 is slow, so page 2 goes to the other worker and is answered first.
  const world = workerWorld({ delay: (page) => (page === 1 ? 20 : 2) });
  const encoder = startJpegEncoder({ root: world.root });
  await encoder.started;
  assert.equal(world.workers.length, ENCODER_WORKERS);
  assert.equal(world.workers[0].url, "/lib/jpg-encoder-worker.js");
  const canvases = [1, 2, 3].map((page) => canvasOf(page));
  const first = encoder.encode(canvases[0]);
  await tick();
  const second = encoder.encode(canvases[1]);
  await tick();
  assert.ok(canvases.slice(0, 2).every((canvas) => canvas.width === 0 && canvas.height === 0));
  const secondText = await (await second).text();
  const third = encoder.encode(canvases[2]);
  const texts = [await (await first).text(), secondText, await (await third).text()];
  assert.deepEqual(texts.map((text) => text.replace(/worker \d /, "")), ["page 1", "page 2", "page 3"]);
  assert.notEqual(texts[0].slice(0, 8), texts[1].slice(0, 8), "two pages at once went to two workers");
  assert.ok(world.requests.every((request) => request.quality === 0.9));
  assert.ok(canvases.every((canvas) => canvas.toBlobCalls === 0));
  encoder.close();
  assert.ok(world.workers.every((worker) => worker.terminated));
});

test("a failed answer or a broken worker rejects with the encoding failure; a worker ready after close is ended", async (t) => {
  const cases = [
    { name: "an error answer", answer: () => ({ error: "no memory" }) },
    { name: "an answer without a JPEG", answer: () => ({ blob: new Blob(["x"], { type: "image/png" }) }) },
    { name: "an error event", answer: () => "error event" },
  ];
  for (const { name, answer } of cases) {
    await t.test(name, async () => {
      const world = workerWorld({ answer });
      const encoder = startJpegEncoder({ root: world.root });
      await encoder.started;
      const canvas = canvasOf(1);
      await assert.rejects(encoder.encode(canvas), /^Error: JPEG encoding failed$/);
      assert.deepEqual([canvas.width, canvas.height, canvas.toBlobCalls], [0, 0, 0]);
      encoder.close();
    });
  }
  await t.test("closed before the workers answered", async () => {
    const world = workerWorld();
    const encoder = startJpegEncoder({ root: world.root });
    encoder.close();
    await encoder.started;
    assert.equal(world.workers.length, ENCODER_WORKERS);
    assert.ok(world.workers.every((worker) => worker.terminated));
  });
});
