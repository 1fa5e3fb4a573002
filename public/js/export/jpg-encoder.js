// JPEG encoding of the page images. In workers of their own, so that pages
// are encoded on other threads while the page renders the next one; where a
// worker cannot encode (no worker or OffscreenCanvas, a refused or failed
// script, no answer in time), by the canvas's own toBlob. Either way a page
// canvas is emptied as soon as its pixels are handed on.

import { JPG_QUALITY } from "./jpg-names.js";

export const JPG_ENCODER_WORKER_PATH = "/lib/jpg-encoder-worker.js";
/** Encoding workers: one for each page the export keeps alive, so two pages can be encoded at once. */
export const ENCODER_WORKERS = 2;
/** How long the worker may take to show that it encodes before the canvas encodes instead. */
export const ENCODER_READY_LIMIT_MS = 3000;
const JPEG_TYPE = "image/jpeg";
const ENCODING_FAILED = "JPEG encoding failed";

function emptyCanvas(canvas) {
  canvas.width = 0;
  canvas.height = 0;
}

/** `canvas` as a JPEG blob by its own toBlob; the canvas is emptied once that answered. */
export function encodeOnCanvas(canvas) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      emptyCanvas(canvas);
      if (blob) resolve(blob);
      else reject(new Error(ENCODING_FAILED));
    }, JPEG_TYPE, JPG_QUALITY);
  });
}

const canvasEncoder = Object.freeze({ encode: encodeOnCanvas });

function workerUrl(root) {
  return root.isDesktopApp === true ? new URL(JPG_ENCODER_WORKER_PATH, root.location.href).href : JPG_ENCODER_WORKER_PATH;
}

// The started worker once it answered that it encodes, else null (it is ended then).
function readyWorker(root, limitMs) {
  if (typeof root.Worker !== "function" || typeof root.createImageBitmap !== "function") return Promise.resolve(null);
  let worker;
  try {
    worker = new root.Worker(workerUrl(root));
  } catch (error) {
    console.warn("The JPEG encoder worker could not be started; the canvas encodes:", error);
    return Promise.resolve(null);
  }
  return new Promise((resolve) => {
    const settle = (ready) => {
      clearTimeout(timer);
      worker.onmessage = null;
      worker.onerror = null;
      if (!ready) worker.terminate();
      resolve(ready ? worker : null);
    };
    const timer = setTimeout(() => settle(false), limitMs);
    worker.onmessage = ({ data }) => settle(data?.ready === true);
    worker.onerror = (event) => {
      event?.preventDefault?.();
      settle(false);
    };
  });
}

function workerEncoder(worker, root) {
  const pending = new Map();
  let lastId = 0;
  let broken = null;
  const failAll = (error) => {
    broken = error;
    for (const { reject } of pending.values()) reject(error);
    pending.clear();
  };
  worker.onmessage = ({ data }) => {
    const request = pending.get(data?.id);
    if (!request) return;
    pending.delete(data.id);
    const { blob } = data;
    if (blob instanceof Blob && blob.size > 0 && blob.type === JPEG_TYPE) request.resolve(blob);
    else request.reject(new Error(ENCODING_FAILED));
  };
  worker.onerror = (event) => {
    event?.preventDefault?.();
    failAll(new Error(ENCODING_FAILED));
  };
  worker.onmessageerror = () => failAll(new Error(ENCODING_FAILED));
  return {
    inHand: () => pending.size,
    async encode(canvas) {
      let bitmap;
      try {
        bitmap = await root.createImageBitmap(canvas);
      } finally {
        emptyCanvas(canvas);
      }
      if (broken) {
        bitmap.close();
        throw broken;
      }
      lastId += 1;
      const id = lastId;
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        worker.postMessage({ id, bitmap, quality: JPG_QUALITY }, [bitmap]);
      });
    },
    close() {
      worker.terminate();
      failAll(new Error(ENCODING_FAILED));
    },
  };
}

/**
 * Starts an encoder for one export: {encode(canvas) → Promise of a JPEG
 * blob at quality 0.9, emptying the canvas; started, a promise settled once
 * every worker is ready or given up; close()}. A page goes to the ready
 * worker with the fewest pages in hand; until a worker has encoded its own
 * test image (within `readyLimitMs`) the canvas encodes, so the first pages
 * never wait for the workers to start. close() ends the workers.
 */
export function startJpegEncoder({ root = globalThis, readyLimitMs = ENCODER_READY_LIMIT_MS, workers = ENCODER_WORKERS } = {}) {
  const ready = [];
  let closed = false;
  const started = Promise.all(Array.from({ length: workers }, () => readyWorker(root, readyLimitMs).then((worker) => {
    if (!worker) return;
    if (closed) worker.terminate();
    else ready.push(workerEncoder(worker, root));
  })));
  const leastBusy = () => ready.reduce((best, encoder) => (best && best.inHand() <= encoder.inHand() ? best : encoder), null);
  return {
    encode: (canvas) => (leastBusy() ?? canvasEncoder).encode(canvas),
    started,
    close() {
      closed = true;
      for (const encoder of ready.splice(0)) encoder.close();
    },
  };
}
