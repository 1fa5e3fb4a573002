// The signer's credentials across runs: the certificate (base64 DER) and its
// common name in local storage, the private key in IndexedDB. The key is
// stored first and the name and certificate only after it, and a failure on
// the way removes what was written, so a stored key and another signer's
// certificate never pair.
import { keyMatchesCertificate } from "/core/index.js";
import { deleteSigningPrivateKey, loadSigningPrivateKey, saveSigningPrivateKey } from "./key-store.js";
import { requireSigningLibraries } from "./libraries.js";
import { base64ToBytes, bytesToBase64 } from "../bytes.js";

export const SIGNING_NAME_KEY = "quillspan_signing_name";
export const SIGNING_CERT_KEY = "quillspan_signing_cert";
/** Written by old profiles, never read: the key has its own store. */
export const STRAY_KEY_ENTRY = "quillspan_signing_key";

function parseCertificate(libs, base64) {
  const der = base64ToBytes(base64);
  const parsed = libs.asn1js.fromBER(der.buffer);
  if (parsed.offset === -1) throw new Error("The stored certificate cannot be read");
  return new libs.pkijs.Certificate({ schema: parsed.result });
}

/** Removes the stray key entry of old profiles from local storage. */
export function removeStrayKeyEntry(storage = globalThis.localStorage) {
  try {
    storage?.removeItem(STRAY_KEY_ENTRY);
  } catch (error) {
    console.warn("The old signing key entry could not be removed:", error);
  }
}

/**
 * The stored credentials {name, privateKey, certificate, certBase64}, or
 * null when any part is missing, unreadable, or the key does not belong to
 * the certificate. Failures are logged.
 */
export async function loadSigningCredentials() {
  try {
    const name = localStorage.getItem(SIGNING_NAME_KEY);
    const certBase64 = localStorage.getItem(SIGNING_CERT_KEY);
    if (!name || !certBase64) return null;
    const privateKey = await loadSigningPrivateKey();
    if (!privateKey) return null;
    const libs = requireSigningLibraries();
    const certificate = parseCertificate(libs, certBase64);
    if (!(await keyMatchesCertificate(libs, privateKey, certificate))) {
      console.warn("The stored signing key does not belong to the stored certificate; new credentials will be made.");
      return null;
    }
    return { name, privateKey, certificate, certBase64 };
  } catch (error) {
    console.warn("The stored signing credentials could not be loaded:", error);
    return null;
  }
}

function forgetNameAndCertificate() {
  try {
    localStorage.removeItem(SIGNING_NAME_KEY);
    localStorage.removeItem(SIGNING_CERT_KEY);
  } catch (error) {
    console.warn("The stored signing certificate could not be removed:", error);
  }
}

/**
 * Stores the credentials for `commonName`: the private key, then the name
 * and the certificate. When the key cannot be stored, a warning is logged and
 * nothing else is written (the credentials serve this signature only); when
 * the name or certificate cannot be written, the key and both entries are
 * removed again. Answers {certBase64, stored}.
 */
export async function storeSigningCredentials(commonName, keyPair, certificate) {
  const certBase64 = bytesToBase64(new Uint8Array(certificate.toSchema().toBER(false)));
  try {
    await saveSigningPrivateKey(keyPair.privateKey);
  } catch (error) {
    console.warn("The signing key could not be stored; these credentials serve this signature only:", error);
    forgetNameAndCertificate();
    return { certBase64, stored: false };
  }
  try {
    localStorage.setItem(SIGNING_NAME_KEY, commonName);
    localStorage.setItem(SIGNING_CERT_KEY, certBase64);
    localStorage.removeItem(STRAY_KEY_ENTRY);
    return { certBase64, stored: true };
  } catch (error) {
    console.warn("The signing certificate could not be stored; the stored key is removed again:", error);
    forgetNameAndCertificate();
    await deleteSigningPrivateKey().catch((removal) => console.warn("The signing key could not be removed:", removal));
    return { certBase64, stored: false };
  }
}
