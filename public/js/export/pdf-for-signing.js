// The document to sign: the export's output without password protection
// (encrypting the file would break the signature made over it).

import { bytesToBase64 } from "./native-save.js";
import { generatePDF } from "./generate-pdf.js";

/**
 * Runs `generatePDF` without password protection and answers its output as
 * base64 text, or null when there is no output or anything fails.
 */
export async function generatePdfForSigning() {
  try {
    const { pdfBlob } = await generatePDF({ skipPassword: true });
    return pdfBlob ? await bytesToBase64(pdfBlob) : null;
  } catch (error) {
    console.error("The PDF for signing could not be generated:", error?.message ?? error);
    return null;
  }
}
