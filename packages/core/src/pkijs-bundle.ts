// The certificate libraries as one script for the page: PKI.js with the ASN.1
// and byte helpers it is built on, published on the page as `PKIBundle`,
// and PKI.js and asn1js also as `pkijs` and `asn1js`, the names signing and
// verification read.
import * as pkijs from "pkijs";
import * as asn1js from "asn1js";
import * as pvutils from "pvutils";

Object.assign(globalThis, { pkijs, asn1js });

export { pkijs, asn1js, pvutils };
