// The JPEG encoder of Export JPG, a worker the page starts for each export.
// At start it encodes a 1 x 1 image the way it encodes pages and answers
// {ready: true} when that gave a JPEG, else {ready: false}. Then each
// request {id, bitmap, quality} (the page's bitmap, transferred) is answered
// with {id, blob} (the JPEG) or {id, error}.
// The page's pixels are released as soon as its JPEG is made.

const JPEG_TYPE = "image/jpeg";
const PROBE_QUALITY = 0.9;

// An OffscreenCanvas showing `bitmap`: handed over without a copy where the
// bitmap renderer exists, else drawn on a 2D canvas.
function canvasShowing(bitmap) {
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const renderer = canvas.getContext("bitmaprenderer");
  if (renderer) {
    renderer.transferFromImageBitmap(bitmap);
    return { canvas, release: () => renderer.transferFromImageBitmap(null) };
  }
  try {
    canvas.getContext("2d").drawImage(bitmap, 0, 0);
  } finally {
    bitmap.close();
  }
  return {
    canvas,
    release: () => {
      canvas.width = 0;
      canvas.height = 0;
    },
  };
}

async function encode(bitmap, quality) {
  const { canvas, release } = canvasShowing(bitmap);
  try {
    const blob = await canvas.convertToBlob({ type: JPEG_TYPE, quality });
    if (blob.type !== JPEG_TYPE || blob.size === 0) throw new Error(`The encoder gave ${blob.type || "an untyped image"}`);
    return blob;
  } finally {
    release();
  }
}

async function probe() {
  try {
    const canvas = new OffscreenCanvas(1, 1);
    const context = canvas.getContext("2d");
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, 1, 1);
    await encode(canvas.transferToImageBitmap(), PROBE_QUALITY);
    return true;
  } catch {
    return false;
  }
}

self.onmessage = async ({ data }) => {
  const { id, bitmap, quality } = data ?? {};
  try {
    self.postMessage({ id, blob: await encode(bitmap, quality) });
  } catch (error) {
    bitmap?.close?.();
    self.postMessage({ id, error: String(error?.message ?? error) });
  }
};

probe().then((ready) => self.postMessage({ ready }));
