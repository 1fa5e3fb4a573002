// Entry of digital signing: publishes the signing functions the page's
// other scripts and automation call, removes the old profiles' stray key
// entry, and puts the verifier behind the editor bridge.
import { verifyPdfSignatures } from "/core/index.js";
import { provideSignatureVerifier } from "../inspection/index.js";

import { loadSigningCredentials, removeStrayKeyEntry, storeSigningCredentials } from "./credentials.js";
import { setupDigitalSigningUI } from "./dialog.js";
import { loadSigningPrivateKey } from "./key-store.js";
import { pageLibraries } from "./libraries.js";
import { provideHooks } from "../wiring/hooks.js";
import { generateSelfSignedCertificate, generateSigningKeyPair, signPdfPureJs } from "./sign.js";

/** Installs signing; the dialog itself is wired by the recognition start-up through the `setupDigitalSigningUI` hook. */
export function installSigning() {
  removeStrayKeyEntry();
  provideSignatureVerifier((bytes) => {
    const { pkijs, asn1js, crypto } = pageLibraries();
    return verifyPdfSignatures(new Uint8Array(bytes), { pkijs, asn1js, crypto });
  });
  provideHooks({ setupDigitalSigningUI });
}

/**
 * What automation and the host's scripts call on the window; the dialog's set-up and the key store for the tests.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: { signPdfPureJs, generateSigningKeyPair, generateSelfSignedCertificate, loadSigningCredentials },
    testValues: { setupDigitalSigningUI, storeSigningCredentials, loadSigningPrivateKey },
  };
}
