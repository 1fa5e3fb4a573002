// The PDF bytes the Word export converts: the edited document as the export
// makes it, or, when that fails and no redaction is pending, the snapshots
// document loading keeps, in that order.

import { docxDebugLog } from "../render/engine-reports.js";
import {
  getCurrentPdf,
  getDecryptedPdfData,
  getDocxExportSourcePdfData,
  getOriginalDocxExportSourcePdfData,
} from "../state/loaded-state.js";

export const REDACTIONS_NOT_APPLIED = "Could not apply your redactions.";
export const NO_VALID_SOURCE = "Unable to prepare a valid PDF source for DOCX export";
const SHORT_BYTES = 1000;
const STABLE_MIN_BYTES = 100;

const isShort = (bytes) => !bytes || bytes.byteLength < SHORT_BYTES;
const copyIfLonger = (bytes, min) => (bytes && bytes.byteLength > min ? bytes.slice() : null);

/**
 * The bytes to convert, by the first rule that yields bytes: the export
 * (`generatePDF({skipPassword: true})`, whose failure ends the choice while
 * redactions are pending), then the first loaded bytes, the stable
 * snapshot, the open document's data and the decrypted bytes. Fails when
 * redactions are pending and the export gave nothing, or when no rule
 * yields bytes.
 */
export async function chooseDocxSourceBytes({ generatePDF, hasPendingRedactions }) {
  let bytes = null;
  try {
    const result = await generatePDF({ skipPassword: true });
    if (result?.pdfBlob) bytes = new Uint8Array(await result.pdfBlob.arrayBuffer());
    docxDebugLog("[DOCX] export bytes", bytes?.byteLength ?? 0);
  } catch (error) {
    if (hasPendingRedactions()) throw error;
    docxDebugLog("[DOCX] the export failed; trying the snapshots:", error?.message ?? error);
  }
  if (isShort(bytes) && hasPendingRedactions()) throw new Error(REDACTIONS_NOT_APPLIED);
  /** @type {[string, () => Uint8Array | null | Promise<Uint8Array | null>][]} */
  const rules = [
    ["first loaded bytes", () => copyIfLonger(getOriginalDocxExportSourcePdfData(), SHORT_BYTES)],
    ["stable snapshot", () => copyIfLonger(getDocxExportSourcePdfData(), STABLE_MIN_BYTES)],
    ["open document data", async () => (await getCurrentPdf()?.getData?.()) ?? null],
    ["decrypted bytes", () => copyIfLonger(getDecryptedPdfData(), SHORT_BYTES)],
  ];
  for (const [name, rule] of rules) {
    if (!isShort(bytes)) break;
    const candidate = await rule();
    if (candidate && candidate.byteLength > 0) {
      docxDebugLog(`[DOCX] ${name}`, candidate.byteLength);
      bytes = candidate;
    }
  }
  if (isShort(bytes)) throw new Error(NO_VALID_SOURCE);
  return bytes;
}
