// The libraries signing and verification take, as the page holds them:
// PKI.js and asn1js from the "/pkijs-bundle.js" script, pdf-lib from its
// classic script, and the webview's WebCrypto.

/** {pkijs, asn1js, crypto, pdfLib} of the page; members are undefined when a script is missing. */
export function pageLibraries() {
  const { pkijs, asn1js } = /** @type {any} */ (window);
  return { pkijs, asn1js, crypto: window.crypto, pdfLib: window.PDFLib };
}

/** The page's libraries, or a failure "PKI.js libraries not loaded". */
export function requireSigningLibraries() {
  const libs = pageLibraries();
  if (!libs.pkijs || !libs.asn1js) throw new Error("PKI.js libraries not loaded");
  return libs;
}
