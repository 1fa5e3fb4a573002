// The certificate libraries as one script for the page: PKI.js with the ASN.1
// and byte helpers it is built on, published on the page as `PKIBundle`.
import * as pkijs from "pkijs";
import * as asn1js from "asn1js";
import * as pvutils from "pvutils";

export { pkijs, asn1js, pvutils };
