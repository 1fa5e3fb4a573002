// Removal of unreachable objects at save. pdf-lib writes every object its
// context holds, including those no longer referenced (the content of a
// page taken out of the page tree), so without this a deleted page would
// survive inside the exported file.

import { updateAppearancesKeepingXfa } from "./form-access.js";
import { createPacer } from "./turns.js";

/** Calls `visit(object)` on every object nested directly in `object` (dictionary values, array items, a stream's dictionary). */
function forEachChild(object, PDFLib, visit) {
  const { PDFDict, PDFArray, PDFStream } = PDFLib;
  if (object instanceof PDFStream) visit(object.dict);
  else if (object instanceof PDFDict) for (const value of object.values()) visit(value);
  else if (object instanceof PDFArray) for (const value of object.asArray()) visit(value);
}

/** The set of references reachable from the trailer's /Root, /Info and /Encrypt. */
export function reachableRefs(context, PDFLib) {
  const { PDFRef } = PDFLib;
  const reached = new Set();
  const pending = [context.trailerInfo.Root, context.trailerInfo.Info, context.trailerInfo.Encrypt].filter(Boolean);
  while (pending.length > 0) {
    const item = pending.pop();
    if (item instanceof PDFRef) {
      if (reached.has(item)) continue;
      reached.add(item);
      const target = context.lookup(item);
      if (target !== undefined) pending.push(target);
      continue;
    }
    forEachChild(item, PDFLib, (child) => pending.push(child));
  }
  return reached;
}

/**
 * Deletes from `context` every indirect object that the trailer cannot
 * reach and lowers the context's highest object number to the highest one
 * left, so that the trailer's /Size stays one more than it. Every object
 * must exist already (pdf-lib creates fonts and images only when it
 * flushes): a number handed out for an object still to come could be
 * handed out again. Answers how many objects were deleted.
 */
export function pruneUnreachableObjects(context, PDFLib) {
  const reached = reachableRefs(context, PDFLib);
  let removed = 0;
  let highest = 0;
  for (const [ref] of context.enumerateIndirectObjects()) {
    if (reached.has(ref)) {
      highest = Math.max(highest, ref.objectNumber);
    } else {
      context.delete(ref);
      removed += 1;
    }
  }
  context.largestObjectNumber = highest;
  return removed;
}

// Objects pdf-lib writes between two yields once every stream is encoded:
// its default of fifty spends most of a large file's save waiting on timers
// (a browser delays each by 4 ms once they nest).
const OBJECTS_PER_TICK = 1000;

// Encodes every stream pdf-lib would encode while it writes (drawn
// appearances and page contents, deflated on first use and kept), giving
// the window its turn in between: the save then only copies bytes.
async function encodeStreamsInTurns(context) {
  const pace = createPacer();
  for (const [, object] of context.enumerateIndirectObjects()) {
    if (object?.contentsCache && typeof object.getContentsSize === "function") {
      object.getContentsSize();
      await pace();
    }
  }
}

/**
 * Saves `pdfDoc` without object streams and without unreachable objects:
 * stale form-field appearances are regenerated first (when
 * `updateFieldAppearances`, keeping an XFA packet), pending fonts and
 * images are written into the context, then the context is pruned and its
 * streams encoded, letting the window run between them.
 * Resolves with the bytes.
 */
export async function saveWithoutUnreachableObjects(pdfDoc, { updateFieldAppearances, PDFLib }) {
  if (updateFieldAppearances && pdfDoc.catalog.has(PDFLib.PDFName.of("AcroForm"))) {
    updateAppearancesKeepingXfa(pdfDoc, PDFLib);
  }
  await pdfDoc.flush();
  pruneUnreachableObjects(pdfDoc.context, PDFLib);
  await encodeStreamsInTurns(pdfDoc.context);
  return pdfDoc.save({ useObjectStreams: false, updateFieldAppearances: false, objectsPerTick: OBJECTS_PER_TICK });
}
