// Metadata stripping (levels high and max): XMP packets hung on pages,
// images, fonts and forms are dropped; the document's own, on the
// catalogue, stays.

import {
  PDFArray,
  PDFDict,
  PDFName,
  PDFRef,
  PDFStream,
  type PDFDocument,
  type PDFObject,
} from "../streams/pdf-library";
import { stripsMetadataForLevel } from "./levels";

const METADATA = PDFName.of("Metadata");

function dictionaryOf(object: PDFObject): PDFDict | undefined {
  if (object instanceof PDFStream) return object.dict;
  return object instanceof PDFDict ? object : undefined;
}

/** Every reference written inside the indirect objects (not followed), streams' dictionaries included. */
function referencesHeld(pdfDoc: PDFDocument): Set<PDFRef> {
  const held = new Set<PDFRef>();
  for (const [, object] of pdfDoc.context.enumerateIndirectObjects()) {
    const stack: PDFObject[] = [object];
    while (stack.length > 0) {
      const value = stack.pop();
      if (value instanceof PDFRef) held.add(value);
      else if (value instanceof PDFStream) stack.push(value.dict);
      else if (value instanceof PDFDict) for (const entry of value.values()) stack.push(entry);
      else if (value instanceof PDFArray) for (const element of value.asArray()) stack.push(element);
    }
  }
  return held;
}

/**
 * At levels high and max, deletes the /Metadata entry of every indirect
 * dictionary (a stream's or a plain one) that is not the catalogue, walked
 * in object-number order; the catalogue is the object the trailer's /Root
 * names, whatever its /Type says. Metadata objects that lost their entries
 * are then deleted, unless something still refers to them (the catalogue's
 * /Metadata, or any other entry), so no reference is left dangling.
 * Dictionaries nested directly inside another object keep their entry.
 * Answers the number of dictionaries stripped; 0 at the other levels.
 */
export function stripNonDocumentMetadataReferences(pdfDoc: PDFDocument, level: string): number {
  if (!stripsMetadataForLevel(level)) return 0;
  const { context } = pdfDoc;
  const rootRef = context.trailerInfo.Root;
  const catalogue = rootRef instanceof PDFRef ? context.lookup(rootRef) : rootRef;
  const released: PDFRef[] = [];
  let stripped = 0;
  for (const [ref, object] of context.enumerateIndirectObjects()) {
    const dict = dictionaryOf(object);
    if (!dict || object === catalogue || ref === rootRef || !dict.has(METADATA)) continue;
    const value = dict.get(METADATA);
    if (value instanceof PDFRef) released.push(value);
    dict.delete(METADATA);
    stripped += 1;
  }
  if (released.length === 0) return stripped;
  const stillHeld = referencesHeld(pdfDoc);
  for (const ref of new Set(released)) {
    if (!stillHeld.has(ref)) context.delete(ref);
  }
  return stripped;
}
