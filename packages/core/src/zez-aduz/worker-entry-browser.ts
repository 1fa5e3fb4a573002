// Entry of the engine workers' own bundle (/lib/zez-aduz/worker-entry.js):
// the request helper and the answer shapes, without any engine, so that a
// worker can still report a failure to load its engine bundle.
export {
  answerEngineRequest,
  COMPRESSION_WORKER_SHAPE,
  createPdfBlobUrl,
  redactionWorkerShape,
  TEXT_REWRITE_WORKER_SHAPE,
} from "./contracts/worker-entry";
export { describeEngineFailure, PdfEngineError } from "./contracts/engine-error";
