// Entry of digital signing: publishes the signing functions the page's
// other scripts and automation call, removes the old profiles' stray key
// entry, and puts the verifier behind the editor bridge.
import { verifyPdfSignatures } from "/core/index.js";
import { provideSignatureVerifier } from "../inspection/index.js";
import { applyDigitalSignature } from "./automation.js";
import { loadSigningCredentials, removeStrayKeyEntry, storeSigningCredentials } from "./credentials.js";
import { resetSigningModal, setupDigitalSigningUI, showSignStatus } from "./dialog.js";
import { loadSigningPrivateKey, openSigningKeyDb, saveSigningPrivateKey } from "./key-store.js";
import { pageLibraries } from "./libraries.js";
import {
  createPkcs7Signature,
  formatPdfDate,
  generateSelfSignedCertificate,
  generateSigningKeyPair,
  signPdfPureJs,
} from "./sign.js";

/** Installs signing; the dialog itself is wired by the recognition start-up through `setupDigitalSigningUI`. */
export function installSigning() {
  removeStrayKeyEntry();
  provideSignatureVerifier((bytes) => {
    const { pkijs, asn1js, crypto } = pageLibraries();
    return verifyPdfSignatures(new Uint8Array(bytes), { pkijs, asn1js, crypto });
  });
  Object.assign(window, {
    setupDigitalSigningUI,
    resetSigningModal,
    showSignStatus,
    signPdfPureJs,
    applyDigitalSignature,
    generateSigningKeyPair,
    generateSelfSignedCertificate,
    createPkcs7Signature,
    formatPdfDate,
    loadSigningCredentials,
    storeSigningCredentials,
    openSigningKeyDb,
    saveSigningPrivateKey,
    loadSigningPrivateKey,
  });
}
