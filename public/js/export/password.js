// Password protection of the final bytes: AES-256 (V5, R5) with the user
// and owner passwords equal and every permission granted. It is the last
// step of every export, so the encrypted file is exactly what is saved.

import { updateAppearancesKeepingXfa } from "./form-access.js";
import { encryptDocumentStrings } from "./string-encryption.js";
import { isPasswordDebugOn } from "./diagnostics.js";
import { recordPasswordDiagnostics } from "./password-diagnostics.js";

// The encryption routine picks its cipher from the header's version:
// "1.7ext3" gives AES-256, "1.7" only AES-128, older versions RC4.
const AES_256_VERSION = "1.7ext3";
const HEADER_MAJOR = 1;
const HEADER_MINOR = 7;
const ADOBE_EXTENSION_LEVEL = 3;

const ALL_PERMISSIONS = Object.freeze({
  printing: "highResolution", modifying: true, copying: true, annotating: true,
  fillingForms: true, contentAccessibility: true, documentAssembly: true,
});

// Readers learn from /Extensions that the file needs AES-256 (extension level 3).
function declareAes256Extension(pdfDoc, PDFLib) {
  try {
    const extensions = pdfDoc.context.obj({ ADBE: { BaseVersion: "1.7", ExtensionLevel: ADOBE_EXTENSION_LEVEL } });
    pdfDoc.catalog.set(PDFLib.PDFName.of("Extensions"), extensions);
  } catch (error) {
    console.warn("The AES-256 extension could not be declared:", error?.name ?? "Error");
  }
}

async function encryptWithAes256(pdfDoc, password, PDFLib) {
  const header = PDFLib.PDFHeader.forVersion(HEADER_MAJOR, HEADER_MINOR);
  pdfDoc.context.header = header;
  declareAes256Extension(pdfDoc, PDFLib);
  // Only the encrypt call sees the extended version; the written header stays %PDF-1.7.
  header.getVersion = () => AES_256_VERSION;
  try {
    await pdfDoc.encrypt({ userPassword: password, ownerPassword: password, permissions: { ...ALL_PERMISSIONS } });
  } finally {
    delete header.getVersion;
  }
}

/**
 * Encrypts `pdfBytes` with `password`. `options.updateFieldAppearances`
 * (default true) regenerates stale form-field appearances first;
 * `options.debugLabel` names the diagnostics of this call. Resolves with
 * the encrypted bytes; rejects on an empty password, on bytes that are not
 * a PDF, and on bytes that are already encrypted (encrypting them again
 * would mix two encryptions in one file).
 */
export async function applyPasswordProtectionToBytes(pdfBytes, password, options = {}, {
  PDFLib = globalThis.PDFLib, root = globalThis,
} = {}) {
  const { updateFieldAppearances = true, debugLabel = "password-protect" } = options;
  if (typeof password !== "string" || password === "") throw new Error("A password is needed to protect the PDF");
  const pdfDoc = await PDFLib.PDFDocument.load(pdfBytes, { ignoreEncryption: true });
  if (pdfDoc.isEncrypted) throw new Error("The PDF is already encrypted; it cannot be protected a second time");
  if (updateFieldAppearances && pdfDoc.catalog.has(PDFLib.PDFName.of("AcroForm"))) {
    updateAppearancesKeepingXfa(pdfDoc, PDFLib);
  }
  await pdfDoc.flush();
  await encryptWithAes256(pdfDoc, password, PDFLib);
  encryptDocumentStrings(pdfDoc, PDFLib);
  const encrypted = await pdfDoc.save({ useObjectStreams: false, updateFieldAppearances: false });
  if (isPasswordDebugOn(root)) await recordPasswordDiagnostics({ before: pdfBytes, after: encrypted, password, debugLabel, root });
  return encrypted;
}
