// The lazy canvases' queue when a render is stopped before it drew (the
// load stops the renders of a page whose layers failed; a newer render of
// the same canvas supersedes an older one): the page box must not stay
// marked as rendering, which nothing would ever render again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { cancelCanvasRenders } from "../../../public/js/render/canvas-render.js";
import { markPageFailed, resetFailedPages } from "../../../public/js/render/failed-pages.js";
import { observeLazyPdfCanvasPage, resetLazyPdfCanvasRendering } from "../../../public/js/render/lazy-canvas.js";
import { setCurrentPdf } from "../../../public/js/state/loaded-state.js";
import { keepPublishedValuesOn } from "../support/window-publication.mjs";

// The observed boxes, so that a test can bring them into view.
const observed = new Set();
globalThis.window ??= globalThis;
// The open document is a published value, kept current on a stand-in window.
keepPublishedValuesOn({});
globalThis.document ??= { getElementById: () => ({}) };
globalThis.requestAnimationFrame ??= (callback) => setTimeout(callback, 0);
globalThis.IntersectionObserver = class {
  constructor(callback) {
    this.callback = callback;
  }
  observe(target) {
    observed.add(target);
    // As the browser does, a newly observed box near the view is reported at once.
    setTimeout(() => this.callback([{ target, isIntersecting: true }]), 0);
  }
  unobserve(target) {
    observed.delete(target);
  }
  disconnect() {
    observed.clear();
  }
};

const viewport = { width: 100, height: 100, scale: 1, clone: () => viewport };

// A library document whose page renders wait until the test ends them:
// `renders` lists each render's {resolve, cancelled}.
function fakePdf() {
  const renders = [];
  const page = {
    pageNumber: 1,
    rotate: 0,
    getViewport: () => viewport,
    render() {
      let resolve, reject;
      const promise = new Promise((yes, no) => {
        resolve = yes;
        reject = no;
      });
      const entry = { resolve, cancelled: false };
      renders.push(entry);
      return {
        promise,
        cancel() {
          entry.cancelled = true;
          reject(Object.assign(new Error("cancelled"), { name: "RenderingCancelledException" }));
        },
      };
    },
  };
  return { renders, getPage: async () => page };
}

function pageBox() {
  const canvas = { dataset: {}, style: {}, width: 1, height: 1, getContext: () => null };
  return {
    canvas,
    dataset: { originalPage: "1", canvasRenderState: "pending" },
    style: {},
    isConnected: true,
    querySelector: (selector) => (selector === "canvas" ? canvas : null),
  };
}

const turn = () => new Promise((resolve) => setTimeout(resolve, 5));

async function until(condition) {
  for (let tries = 0; tries < 200 && !condition(); tries++) await turn();
  assert.ok(condition(), "the condition came true");
}

// A fresh document whose one page box is watched, once its render has started.
async function lazyRenderStarted() {
  resetLazyPdfCanvasRendering();
  resetFailedPages();
  const pdf = fakePdf();
  setCurrentPdf(pdf);
  const box = pageBox();
  observeLazyPdfCanvasPage(box);
  await until(() => pdf.renders.length === 1);
  return { pdf, box };
}

test("a lazy render stopped before it drew leaves the box pending and watched; it renders once in view again", async () => {
  const { pdf, box } = await lazyRenderStarted();
  assert.equal(box.dataset.canvasRenderState, "rendering");
  cancelCanvasRenders(box.canvas);
  assert.ok(pdf.renders[0].cancelled);
  // Watched again, the box comes back into view and is rendered anew.
  await until(() => pdf.renders.length === 2);
  pdf.renders[1].resolve();
  await until(() => box.dataset.canvasRenderState === "rendered");
  assert.ok(!observed.has(box), "a rendered box is no longer watched");
});

test("a lazy render stopped because its page failed leaves the box in the error state", async () => {
  const { pdf, box } = await lazyRenderStarted();
  markPageFailed(1);
  cancelCanvasRenders(box.canvas);
  await until(() => box.dataset.canvasRenderState !== "rendering");
  assert.equal(box.dataset.canvasRenderState, "error");
  await turn();
  assert.equal(pdf.renders.length, 1, "a failed page is not asked for again");
  resetFailedPages();
  setCurrentPdf(null);
});
