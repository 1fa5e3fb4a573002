// The function that verifies a document's signatures, provided by signing
// when it is part of the build; the editor bridge and the Inspect & Codes
// dialog both call it.

const NO_VERIFIER = "Signature verification is not part of this build.";
let signatureVerifier = null;

/** Sets the function behind `verifySignatures(bytes)`. */
export function provideSignatureVerifier(verify) {
  signatureVerifier = verify;
}

/** The signature report of `bytes`; throws when no verifier was provided. */
export async function verifySignatures(bytes) {
  if (!signatureVerifier) throw new Error(NO_VERIFIER);
  return signatureVerifier(bytes);
}
