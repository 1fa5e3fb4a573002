// The automation's signing step: the document signed with the stored
// signer's name, or unchanged when there is no signer or anything fails.
import { SIGNING_NAME_KEY } from "./credentials.js";
import { signPdfPureJs } from "./sign.js";

const DEFAULT_REASON = "Signed with Quillspan";

/**
 * Answers `pdfDoc` signed (a new pdf-lib document of the signed bytes), or
 * `pdfDoc` itself when `config.certType` is "custom", no name is given, or
 * signing fails (logged).
 */
export async function applyDigitalSignature(pdfDoc, config = {}) {
  if (config.certType === "custom" && config.certData) {
    console.warn(
      "Custom certificates are not supported by the automation's signing step; the document stays unsigned.",
    );
    return pdfDoc;
  }
  try {
    let signer = localStorage.getItem(SIGNING_NAME_KEY);
    if (!signer) signer = window.prompt("Enter your name for the digital signature certificate:");
    if (!signer || !signer.trim()) return pdfDoc;
    const bytes = await pdfDoc.save();
    const signed = await signPdfPureJs(bytes, signer.trim(), config.reason || DEFAULT_REASON, config.location || "");
    return await window.PDFLib.PDFDocument.load(signed);
  } catch (error) {
    console.error("The automation's signing step failed; the document stays unsigned:", error);
    return pdfDoc;
  }
}
