// A page whose own content a reader cannot finish (a string, array,
// dictionary, text object or inline image left open, or streams that do
// not decode) swallows whatever follows it in the page's streams, so what
// the export draws there would be in the file but show nowhere. Such a
// page keeps its stored content inside a form XObject of its own, drawn by
// one `q /Orig Do Q`: a reader's parser error then ends inside the form,
// and the additions follow in the page's own stream.

import { ExportRefusal } from "./engine-seams.js";

/** Most bytes the content of one page is decoded to for the check (64 MiB). */
export const MAX_CHECKED_CONTENT_BYTES = 64 * 1024 * 1024;

const CODE = (text) => text.charCodeAt(0);
const [PERCENT, LPAREN, RPAREN, BACKSLASH, LESS, GREATER, LBRACKET, RBRACKET] = [
  "%",
  "(",
  ")",
  "\\",
  "<",
  ">",
  "[",
  "]",
].map(CODE);
const DELIMITERS = new Set([..."()<>[]{}/%"].map(CODE));
const isSpace = (code) =>
  code === 0x20 || code === 0x0a || code === 0x0d || code === 0x09 || code === 0x0c || code === 0x00;
const isRegular = (code) => !isSpace(code) && !DELIMITERS.has(code);

// Where the data of an inline image that starts at `from` ends: after the
// first "EI" between white space (or at the end); -1 when there is none.
function inlineImageEnd(bytes, from) {
  for (let at = from; at + 1 < bytes.length; at += 1) {
    if (bytes[at] !== CODE("E") || bytes[at + 1] !== CODE("I")) continue;
    const before = at === 0 || isSpace(bytes[at - 1]);
    const after = at + 2 >= bytes.length || isSpace(bytes[at + 2]);
    if (before && after) return at + 2;
  }
  return -1;
}

/**
 * True when a reader's parser comes out of the decoded content `bytes` in
 * its ordinary state: no literal or hex string, array, dictionary, text
 * object (BT without ET) or inline image left open at the end.
 */
export function contentEndsClosed(bytes) {
  let arrays = 0;
  let dictionaries = 0;
  let textObjects = 0;
  let at = 0;
  while (at < bytes.length) {
    const code = bytes[at];
    if (isSpace(code)) at += 1;
    else if (code === PERCENT) {
      while (at < bytes.length && bytes[at] !== 0x0a && bytes[at] !== 0x0d) at += 1;
    } else if (code === LPAREN) {
      let depth = 1;
      at += 1;
      while (at < bytes.length && depth > 0) {
        if (bytes[at] === BACKSLASH) at += 1;
        else if (bytes[at] === LPAREN) depth += 1;
        else if (bytes[at] === RPAREN) depth -= 1;
        at += 1;
      }
      if (depth > 0) return false;
    } else if (code === LESS && bytes[at + 1] === LESS) {
      dictionaries += 1;
      at += 2;
    } else if (code === LESS) {
      const end = bytes.indexOf(GREATER, at + 1);
      if (end < 0) return false;
      at = end + 1;
    } else if (code === GREATER && bytes[at + 1] === GREATER) {
      dictionaries = Math.max(0, dictionaries - 1);
      at += 2;
    } else if (code === LBRACKET) {
      arrays += 1;
      at += 1;
    } else if (code === RBRACKET) {
      arrays = Math.max(0, arrays - 1);
      at += 1;
    } else if (isRegular(code) || code === CODE("/")) {
      const start = at;
      at += 1;
      while (at < bytes.length && isRegular(bytes[at])) at += 1;
      const word = String.fromCharCode(...bytes.subarray(start, Math.min(at, start + 3)));
      if (at - start === 2 && word === "ID") {
        const end = inlineImageEnd(bytes, at + 1);
        if (end < 0) return false;
        at = end;
      } else if (at - start === 2 && word === "BT") textObjects += 1;
      else if (at - start === 2 && word === "ET") textObjects = Math.max(0, textObjects - 1);
    } else at += 1;
  }
  return arrays === 0 && dictionaries === 0 && textObjects === 0;
}

// The decoded bytes of a stored stream, within what is left of `budget`
// ({left}); null when it does not decode or decodes past the budget.
function decodedWithin(PDFLib, stream, budget) {
  try {
    if (!(stream instanceof PDFLib.PDFRawStream)) return null;
    const decoder = PDFLib.decodePDFRawStream(stream);
    let bytes;
    if (typeof decoder.readBlock === "function") {
      while (!decoder.eof && decoder.bufferLength <= budget.left) decoder.readBlock();
      if (decoder.bufferLength > budget.left) return null;
      bytes = decoder.buffer.subarray(0, decoder.bufferLength);
    } else bytes = decoder.decode();
    budget.left -= bytes.length;
    return bytes;
  } catch {
    return null;
  }
}

/** The entries of the page's /Contents as stored: its refs or streams, in order. */
export function contentEntries(page, PDFLib) {
  const value = page.node.get(PDFLib.PDFName.of("Contents"));
  const resolved = value === undefined ? undefined : page.doc.context.lookup(value);
  if (resolved instanceof PDFLib.PDFArray) return resolved.asArray();
  return value === undefined ? [] : [value];
}

function freeXObjectName(xObjects, PDFLib) {
  for (let n = 0; ; n += 1) {
    const name = n === 0 ? "Orig" : `Orig${n}`;
    if (!xObjects.has(PDFLib.PDFName.of(name))) return name;
  }
}

/**
 * After the export drew on `page` (`before`: its content entries before
 * that, from `contentEntries`): when something was added and the stored
 * content does not end closed, the stored content moves into a form
 * XObject "/Orig" (or the first free "/OrigN") drawn by `q /Orig Do Q`,
 * followed by the additions. Stored streams that do not decode are kept
 * as they are inside the form when there is one; several such streams
 * cannot be joined, and the export is refused naming the page. Answers
 * whether the page was changed.
 */
export function keepDamagedContentApart(page, before, { PDFLib, outputPage }) {
  const { context } = page.doc;
  const entries = contentEntries(page, PDFLib);
  const wrappers = new Set([context.pushGraphicsStateContentStreamRef, context.popGraphicsStateContentStreamRef]);
  const additions = entries.filter((entry) => !before.includes(entry) && !wrappers.has(entry));
  if (before.length === 0 || additions.length === 0) return false;
  const streams = before.map((entry) => context.lookup(entry));
  const budget = { left: MAX_CHECKED_CONTENT_BYTES };
  const decoded = streams.map((stream) => decodedWithin(PDFLib, stream, budget));
  const readable = decoded.every((bytes) => bytes !== null);
  const joined = readable ? joinWithLineBreaks(decoded) : null;
  if (joined && contentEndsClosed(joined)) return false;

  const mediaBox = page.getMediaBox();
  const resources = page.node.Resources();
  const xObjectKey = PDFLib.PDFName.of("XObject");
  // The form draws with the page's resources as they were; only the page's
  // own XObject dictionary (a copy) gets the form's name.
  const formResources = resources.clone(context);
  const formEntries = {
    Type: "XObject",
    Subtype: "Form",
    BBox: [mediaBox.x, mediaBox.y, mediaBox.x + mediaBox.width, mediaBox.y + mediaBox.height],
  };
  let form;
  if (joined) form = context.flateStream(joined, formEntries);
  else if (streams.length === 1 && streams[0] instanceof PDFLib.PDFRawStream) {
    const dict = streams[0].dict.clone(context);
    for (const [key, value] of Object.entries(formEntries)) dict.set(PDFLib.PDFName.of(key), context.obj(value));
    form = PDFLib.PDFRawStream.of(dict, streams[0].contents);
  } else {
    throw new ExportRefusal(
      `The content of page ${outputPage} cannot be read, so what was added to it would not show. Open the file in another reader and save a repaired copy first.`,
    );
  }
  form.dict.set(PDFLib.PDFName.of("Resources"), formResources);
  const stored = resources.lookup(xObjectKey);
  const xObjects = stored instanceof PDFLib.PDFDict ? stored.clone(context) : context.obj({});
  const name = freeXObjectName(xObjects, PDFLib);
  xObjects.set(PDFLib.PDFName.of(name), context.register(form));
  resources.set(xObjectKey, xObjects);
  const drawOriginal = context.register(context.stream(`q /${name} Do Q`));
  page.node.set(PDFLib.PDFName.of("Contents"), context.obj([drawOriginal, ...additions]));
  return true;
}

// The streams of a page are read as one, with white space between them.
function joinWithLineBreaks(parts) {
  const total = parts.reduce((sum, part) => sum + part.length + 1, 0);
  const out = new Uint8Array(total);
  let offset = 0;
  for (const part of parts) {
    out.set(part, offset);
    offset += part.length;
    out[offset] = 0x0a;
    offset += 1;
  }
  return out;
}
