// Whether the open document is exactly the opened file: then the export
// saves the opened file's bytes instead of a rebuilt copy, which is often
// larger and never identical.

import { ELEMENT_MAP_NAMES, elementMaps, mapHasEntries } from "../elements/element-maps.js";
import { clonePdfByteArray, looksLikePdfData } from "../elements/pdf-bytes.js";
import { getHasUnsavedChanges } from "../elements/editor-state.js";
import { pendingPiiRedactions } from "./text-removals.js";
import { allPageBoxes } from "../render/page-lookup.js";
import { getCurrentPdf, getDecryptedPdfData } from "../state/loaded-state.js";
import { getStoredMetadata, pageNumberSettings, watermarkSettings } from "../state/page-settings.js";

function settingsUntouched() {
  if (watermarkSettings.enabled || pageNumberSettings.enabled) return false;
  return getStoredMetadata() == null;
}

// The page boxes are the document's pages 1..n, none deleted, inserted or moved.
function pagesInOriginalOrder(pageCount, document) {
  const boxes = allPageBoxes(document);
  return boxes.length === pageCount && boxes.every((box, index) => box.dataset.originalPage === String(index + 1));
}

// An encrypted file is not "the document": the export must hand on its
// decrypted content (re-protected only by the user's own password).
async function isEncrypted(currentPdf) {
  const { info } = await currentPdf.getMetadata();
  return Boolean(info?.EncryptFilterName);
}

/**
 * A copy of the opened file's bytes (`decryptedPdfData`) when nothing at all
 * was edited since the editor was last reset, else null. Untouched means:
 * no unsaved change, no flattening asked, a document open whose bytes are
 * PDF and not encrypted, no entry in any element map, no page rotation, no
 * queued personal-data removal, watermark and page numbers off, metadata
 * not edited, no value typed into the document's own form widgets, and the
 * page boxes showing pages 1..n in order.
 */
export async function getUneditedSourcePdfBytes({ flatten = false } = {}, { root = globalThis } = {}) {
  const currentPdf = getCurrentPdf();
  const decryptedPdfData = getDecryptedPdfData();
  if (getHasUnsavedChanges() || flatten || !currentPdf) return null;
  if (!looksLikePdfData(decryptedPdfData)) return null;
  // An entry in any element map is an edit; a page rotation is one whatever its value.
  if (ELEMENT_MAP_NAMES.some((name) => mapHasEntries(elementMaps[name]))) return null;
  if (elementMaps.pageRotations.size > 0 || pendingPiiRedactions(root).length > 0) return null;
  if (!settingsUntouched() || currentPdf.annotationStorage.size > 0) return null;
  if (!pagesInOriginalOrder(currentPdf.numPages, root.document)) return null;
  if (await isEncrypted(currentPdf)) return null;
  return clonePdfByteArray(decryptedPdfData);
}
