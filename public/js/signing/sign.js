// Signing in the page: the credentials for the signer's name (made and
// stored when there are none for that name) and the pure signing routine
// over the exported bytes.
import * as core from "/core/index.js";
import { loadSigningCredentials, storeSigningCredentials } from "./credentials.js";
import { requireSigningLibraries } from "./libraries.js";

/** RSASSA-PKCS1-v1_5 2,048-bit key pair, not extractable. */
export function generateSigningKeyPair() {
  return core.generateSigningKeyPair(requireSigningLibraries().crypto);
}

/** Self-signed certificate for `commonName` (CN, O = Quillspan), one year. */
export function generateSelfSignedCertificate(commonName, keyPair) {
  return core.generateSelfSignedCertificate(requireSigningLibraries(), commonName, keyPair);
}

/** DER of the detached CMS signature over `data`. */
export function createPkcs7Signature(data, privateKey, certificate) {
  return core.createPkcs7Signature(requireSigningLibraries(), data, privateKey, certificate);
}

export const formatPdfDate = core.formatPdfDate;

async function credentialsFor(signerName) {
  const stored = await loadSigningCredentials();
  if (stored && stored.name === signerName) return stored;
  const keyPair = await generateSigningKeyPair();
  const certificate = await generateSelfSignedCertificate(signerName, keyPair);
  await storeSigningCredentials(signerName, keyPair, certificate);
  return { name: signerName, privateKey: keyPair.privateKey, certificate };
}

/** Names of the signature fields of `pdfBytes` that already hold a signature. */
export function signaturesHeldBy(pdfBytes) {
  const { pdfLib } = requireSigningLibraries();
  if (!pdfLib) throw new Error("The PDF library is not loaded");
  return core.signaturesHeldBy(pdfLib, new Uint8Array(pdfBytes));
}

/**
 * Signs `pdfBytes` as `signerName`; answers {bytes, fieldName,
 * earlierSignatures}. With `appendToFile` the signature is added after the
 * file's own bytes (an incremental update), so the signatures it holds stay
 * valid. The signature is verified over the whole file before this
 * answers; any failure rejects.
 */
export async function signDocument(pdfBytes, signerName, reason, location, { appendToFile = false } = {}) {
  const libs = requireSigningLibraries();
  if (!libs.pdfLib) throw new Error("The PDF library is not loaded");
  const { privateKey, certificate } = await credentialsFor(signerName);
  return core.signPdfBytes(libs, new Uint8Array(pdfBytes), {
    signerName,
    reason: reason ?? "",
    location: location ?? "",
    privateKey,
    certificate,
    appendToFile,
  });
}

/** The signed bytes of `pdfBytes`, signed as `signerName`. */
export async function signPdfPureJs(pdfBytes, signerName, reason, location) {
  return (await signDocument(pdfBytes, signerName, reason, location)).bytes;
}
