// The page-image loop with a stand-in document and canvases: images come
// back in page order, page n is encoded while page n + 1 renders, two
// renders can be under way at once, never more than two page rasters are
// alive, each of the two lanes keeps one canvas from page to page, and every
// failure leaves every canvas emptied.
import { test } from "node:test";
import assert from "node:assert/strict";
import { renderPagesAsJpegs } from "../../../public/js/export/jpg-export.js";

const LIB = { AnnotationMode: { ENABLE_STORAGE: 3 } };
const tick = () => new Promise((resolve) => setTimeout(resolve, 1));

// Canvases whose raster counts as alive while both sides are above 0. An
// encoding takes a few timer turns, a render one, so a loop that waits for
// nothing would pile up rasters. `failEncodingOf` answers a null blob.
function canvasWorld({ failEncodingOf = 0 } = {}) {
  const world = {
    canvases: [],
    live: 0,
    mostLive: 0,
    overlapped: false,
    rendering: 0,
    mostRendering: 0,
    contextOptions: [],
  };
  class Canvas {
    #width = 0;
    #height = 0;
    page = 0;
    get width() {
      return this.#width;
    }
    set width(value) {
      this.#resize(value, this.#height);
    }
    get height() {
      return this.#height;
    }
    set height(value) {
      this.#resize(this.#width, value);
    }
    #resize(width, height) {
      const wasLive = this.#width > 0 && this.#height > 0;
      this.#width = width;
      this.#height = height;
      const isLive = width > 0 && height > 0;
      world.live += Number(isLive) - Number(wasLive);
      world.mostLive = Math.max(world.mostLive, world.live);
    }
    getContext(kind, options) {
      world.contextOptions.push(options);
      return { fillRect() {}, fillStyle: "" };
    }
    toBlob(callback, type, quality) {
      assert.deepEqual([type, quality], ["image/jpeg", 0.9]);
      const page = this.page;
      (async () => {
        for (let turn = 0; turn < 4; turn++) await tick();
        callback(page === failEncodingOf ? null : { page, width: this.#width, height: this.#height });
      })();
    }
  }
  world.document = {
    createElement(name) {
      assert.equal(name, "canvas");
      const canvas = new Canvas();
      world.canvases.push(canvas);
      return canvas;
    },
  };
  return world;
}

// A Letter-sized document; `failRenderOf` rejects that page's render.
function documentOf(numPages, world, { failRenderOf = 0 } = {}) {
  return {
    numPages,
    async getPage(n) {
      return {
        cleanup() {},
        getViewport: ({ scale }) => ({ width: 612 * scale, height: 792 * scale }),
        render({ canvas, annotationMode }) {
          assert.equal(annotationMode, 3);
          canvas.page = n;
          // Rendering while the page before is still being encoded.
          if (world.live === 2) world.overlapped = true;
          world.rendering += 1;
          world.mostRendering = Math.max(world.mostRendering, world.rendering);
          return {
            promise: tick()
              .finally(() => {
                world.rendering -= 1;
              })
              .then(() => {
                if (n === failRenderOf) throw new Error(`page ${n} broke`);
              }),
          };
        },
      };
    },
  };
}

test("five pages: images in page order at 1275 x 1650, encoding and renders overlap, two rasters at most", async () => {
  const world = canvasWorld();
  const seen = [];
  const images = await renderPagesAsJpegs(documentOf(5, world), {
    document: world.document,
    lib: LIB,
    beforePage: (n) => seen.push(n),
  });
  assert.deepEqual(
    images.map((image) => image.page),
    [1, 2, 3, 4, 5],
  );
  assert.ok(images.every((image) => image.width === 1275 && image.height === 1650));
  assert.deepEqual(seen, [1, 2, 3, 4, 5]);
  assert.equal(world.overlapped, true, "page n + 1 renders while page n encodes");
  assert.equal(world.mostRendering, 2, "two renders wait for the same frame");
  // Opaque, and kept in memory since the encoder reads every pixel back.
  assert.deepEqual(
    new Set(world.contextOptions.map(JSON.stringify)),
    new Set([JSON.stringify({ alpha: false, willReadFrequently: true })]),
  );
  assert.equal(world.mostLive, 2);
  assert.equal(world.canvases.length, 2, "one canvas a lane, not one a page");
  assert.equal(world.live, 0);
});

test("a failure ends the loop with its error and leaves every canvas emptied", async (t) => {
  const cases = [
    { name: "a page's render fails", pages: 4, render: { failRenderOf: 3 }, error: /page 3 broke/ },
    { name: "the first render fails", pages: 2, render: { failRenderOf: 1 }, error: /page 1 broke/ },
    {
      name: "an encoding fails mid-document",
      pages: 4,
      canvases: { failEncodingOf: 2 },
      error: /^Error: JPEG encoding failed$/,
    },
    {
      name: "the last page's encoding fails",
      pages: 3,
      canvases: { failEncodingOf: 3 },
      error: /^Error: JPEG encoding failed$/,
    },
    { name: "the check before a page throws", pages: 4, stopAt: 3, error: /Could not apply your redactions/ },
  ];
  for (const { name, pages, render, canvases, stopAt, error } of cases) {
    await t.test(name, async () => {
      const world = canvasWorld(canvases);
      const beforePage = (n) => {
        if (n === stopAt) throw new Error("Could not apply your redactions.");
      };
      await assert.rejects(
        renderPagesAsJpegs(documentOf(pages, world, render), {
          document: world.document,
          lib: LIB,
          beforePage,
        }),
        (thrown) => error.test(String(thrown)),
      );
      assert.ok(world.canvases.length > 0);
      assert.equal(world.live, 0, "no canvas keeps its raster");
      assert.ok(world.mostLive <= 2);
    });
  }
});
