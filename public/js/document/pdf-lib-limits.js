// A bound on what pdf-lib inflates while it reads a file. pdf-lib reads on
// the page's main thread and inflates each object stream and
// cross-reference stream of the file whole, without a limit: a few
// kilobytes under /Filter [/FlateDecode /FlateDecode] would freeze the
// window while the page's memory grows by gigabytes. Once limited, every
// such stream is inflated only up to what is left of a budget per file;
// a file that needs more is refused with an error saying so.

/**
 * Most bytes the object and cross-reference streams of one file may inflate
 * to, together (64 MiB: the dictionaries of about a million objects). pdf-lib
 * inflates about 200 MB a second here, so a refusal freezes the window for
 * a fraction of a second.
 */
export const MAX_PARSED_STREAM_BYTES = 64 * 1024 * 1024;

/** A file whose object or cross-reference streams inflate past the budget. */
export class ParsedStreamLimitError extends Error {
  constructor(limit) {
    super(`The file's object streams inflate to more than ${limit / (1024 * 1024)} MiB; it is not read.`);
    this.name = "ParsedStreamLimitError";
  }
}

const LIMITED = Symbol("parsed stream limit");

// What is left of the budget of each document being read (by its context),
// and the refusal once the budget ran out.
const budgets = new WeakMap();

function budgetOf(context) {
  let budget = budgets.get(context);
  if (!budget) {
    budget = { left: MAX_PARSED_STREAM_BYTES, refusal: null };
    budgets.set(context, budget);
  }
  return budget;
}

// The decoded bytes of `rawStream`, inflated no further than the budget of
// its document allows; throws ParsedStreamLimitError past it. A stream
// without filters is its stored bytes.
function decodeWithinBudget(PDFLib, rawStream) {
  const budget = budgetOf(rawStream.dict.context);
  if (budget.refusal) throw budget.refusal;
  const stream = PDFLib.decodePDFRawStream(rawStream);
  let bytes;
  if (typeof stream.readBlock === "function") {
    // A decoding stream fills its buffer one block at a time.
    while (!stream.eof && stream.bufferLength <= budget.left) stream.readBlock();
    if (stream.bufferLength > budget.left) {
      budget.left = 0;
      budget.refusal = new ParsedStreamLimitError(MAX_PARSED_STREAM_BYTES);
      throw budget.refusal;
    }
    bytes = stream.buffer.subarray(0, stream.bufferLength);
  } else {
    bytes = stream.decode();
  }
  budget.left -= bytes.length;
  return bytes;
}

// A copy of `rawStream` that holds its decoded bytes and no filter.
function decodedCopy(PDFLib, rawStream) {
  const bytes = decodeWithinBudget(PDFLib, rawStream);
  const dict = rawStream.dict.clone(rawStream.dict.context);
  dict.delete(PDFLib.PDFName.of("Filter"));
  dict.delete(PDFLib.PDFName.of("DecodeParms"));
  return PDFLib.PDFRawStream.of(dict, bytes);
}

// Documents whose trees `afterLoad` had to repair (it answered true).
const repairedOnLoad = new WeakSet();

/** Whether the load of `pdfDoc` had to repair its page or field tree. */
export function wasRepairedOnLoad(pdfDoc) {
  return repairedOnLoad.has(pdfDoc);
}

/**
 * Limits the streams pdf-lib (the namespace `PDFLib`) inflates while it
 * reads a file; once per namespace. `PDFDocument.load` then rejects with a
 * ParsedStreamLimitError for a file whose object and cross-reference
 * streams inflate past MAX_PARSED_STREAM_BYTES (pdf-lib itself would pass
 * over the stream and answer a document without its objects). `afterLoad`
 * (optional) is called with every document loaded; what it throws rejects
 * the load, and a true answer marks the document as repaired
 * (wasRepairedOnLoad).
 * @param {any} PDFLib
 * @param {{afterLoad?: (document: any) => unknown}} [options]
 */
export function limitPdfLibStreams(PDFLib, { afterLoad } = {}) {
  if (!PDFLib || PDFLib[LIMITED]) return;
  const { PDFDocument, PDFObjectStreamParser, PDFXRefStreamParser } = PDFLib;
  const forObjectStream = PDFObjectStreamParser.forStream;
  PDFObjectStreamParser.forStream = (rawStream, shouldWaitForTick) =>
    forObjectStream(decodedCopy(PDFLib, rawStream), shouldWaitForTick);
  const forXRefStream = PDFXRefStreamParser.forStream;
  PDFXRefStreamParser.forStream = (rawStream) => forXRefStream(decodedCopy(PDFLib, rawStream));
  const load = PDFDocument.load;
  PDFDocument.load = async function loadWithinLimit(...args) {
    const document = await load.apply(this, args);
    const refusal = budgets.get(document.context)?.refusal;
    if (refusal) throw refusal;
    if (afterLoad?.(document) === true) repairedOnLoad.add(document);
    return document;
  };
  Object.defineProperty(PDFLib, LIMITED, { value: true });
}

/**
 * Limits pdf-lib's streams (limitPdfLibStreams) as soon as the page has the
 * library: at once when `win.PDFLib` is already a plain value, else when
 * its lazy loader announces it ("lazylibraryload" with the detail "PDFLib").
 * `options` go to limitPdfLibStreams.
 */
export function limitPdfLibWhenLoaded(win = window, options = {}) {
  const apply = () => limitPdfLibStreams(win.PDFLib, options);
  const descriptor = Object.getOwnPropertyDescriptor(win, "PDFLib");
  if (descriptor && "value" in descriptor) apply();
  win.addEventListener("lazylibraryload", (event) => {
    if (/** @type {CustomEvent} */ (event).detail === "PDFLib") apply();
  });
}
