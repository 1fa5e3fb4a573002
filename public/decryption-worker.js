// The decryption worker, a classic worker the page starts for each
// protected file it reads, so that reading a large or hostile file never
// holds up the page. Requests, one at a time:
// - {type: "open", bytes (an ArrayBuffer, transferred)}: reads the file;
//   answers {type: "plain"} when its trailer names no /Encrypt, else
//   {type: "locked", revision, permissions (the /P flags)}.
// - {type: "unlock", password}: answers {type: "unlocked", bytes (the
//   decrypted file, transferred)} or {type: "wrong-password"}.
// - {type: "warm"}: loads the engine ahead of need; answers nothing.
// - {type: "precheck", bytes (an ArrayBuffer, transferred)}: probes every
//   stream of the file against the decoding bound before the rendering
//   library reads it; answers {type: "checked", over, sentence}.
// Meanwhile it posts {type: "progress", phase, fraction}; a refusal (a
// bound or the read's budget passed, damaged or unknown protection) is
// answered {type: "refused", message, name}. The engine bundle carries the
// version of this worker's own path.

const BUNDLE_VERSION = new URL(self.location.href).searchParams.get("v") ?? "";
const ENGINE_URL = `./lib/encryption/decryption-browser.js?v=${BUNDLE_VERSION}`;
const UNAVAILABLE_MESSAGE = "PDF decryption is not available in the desktop app.";

let engine = null;
let file = null;

function loadEngine() {
  engine ??= import(ENGINE_URL).catch(() => {
    engine = null;
    throw new Error(UNAVAILABLE_MESSAGE);
  });
  return engine;
}

const progress = ({ phase, fraction }) => self.postMessage({ type: "progress", phase, fraction });

async function answer(request) {
  if (request?.type === "open") {
    const { openEncryptedPdf } = await loadEngine();
    file = openEncryptedPdf(new Uint8Array(request.bytes), undefined, { onProgress: progress });
    return file ? { type: "locked", revision: file.revision, permissions: file.permissions } : { type: "plain" };
  }
  if (request?.type === "warm") {
    // Started ahead of need: load the engine now and answer nothing.
    loadEngine().catch(() => {});
    return null;
  }
  if (request?.type === "precheck") {
    const { precheckStreams } = await loadEngine();
    const { over, sentence } = precheckStreams(new Uint8Array(request.bytes));
    return { type: "checked", over, sentence };
  }
  if (request?.type === "unlock") {
    if (!file) throw new Error("No protected file is open in the decryption worker.");
    const plain = await file.unlock(String(request.password ?? ""));
    if (!plain) return { type: "wrong-password" };
    return { type: "unlocked", bytes: plain.buffer, offset: plain.byteOffset, length: plain.byteLength };
  }
  throw new Error("Unknown request to the decryption worker.");
}

self.onmessage = async (event) => {
  try {
    const reply = await answer(event.data);
    if (reply) self.postMessage(reply, reply.bytes ? [reply.bytes] : []);
  } catch (error) {
    self.postMessage({ type: "refused", message: error?.message ?? String(error), name: error?.name ?? "Error" });
  }
};
