// The document to sign: the export's output without password protection
// (encrypting the file would break the signature made over it).

import { bytesToBase64 } from "./native-save.js";
import { exportPdfBytes } from "./generate-pdf.js";

/**
 * Runs the export without password protection and answers its output as
 * base64 text (encoded from the export's bytes), or null when there is no
 * output or anything fails.
 */
export async function generatePdfForSigning() {
  try {
    const { bytes } = await exportPdfBytes({ skipPassword: true });
    return bytes ? await bytesToBase64(bytes) : null;
  } catch (error) {
    console.error("The PDF for signing could not be generated:", error?.message ?? error);
    return null;
  }
}
