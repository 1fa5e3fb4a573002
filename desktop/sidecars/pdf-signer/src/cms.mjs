// The detached CMS signature (adbe.pkcs7.detached) over the signed bytes.
import * as asn1js from "asn1js";
import { pkijs, subtle } from "./crypto-engine.mjs";

const OID = {
  data: "1.2.840.113549.1.7.1",
  signedData: "1.2.840.113549.1.7.2",
  contentType: "1.2.840.113549.1.9.3",
  messageDigest: "1.2.840.113549.1.9.4",
  signingTime: "1.2.840.113549.1.9.5",
};
const DIGEST = "SHA-256";
const SIGNED_ATTRIBUTES_TAG = 0;

function signedAttributes(digest, signingTime) {
  return new pkijs.SignedAndUnsignedAttributes({
    type: SIGNED_ATTRIBUTES_TAG,
    attributes: [
      new pkijs.Attribute({ type: OID.contentType, values: [new asn1js.ObjectIdentifier({ value: OID.data })] }),
      new pkijs.Attribute({ type: OID.signingTime, values: [new asn1js.UTCTime({ valueDate: signingTime })] }),
      new pkijs.Attribute({ type: OID.messageDigest, values: [new asn1js.OctetString({ valueHex: digest })] }),
    ],
  });
}

// DER of a ContentInfo holding SignedData without content: one signer
// (identified by issuer and serial number) whose signed attributes are the
// content type, the signing time and the SHA-256 digest of `data`; all of
// `certificates` are included.
export async function createDetachedSignature(data, privateKey, certificate, certificates, signingTime) {
  const digest = await subtle.digest(DIGEST, data);
  const signedData = new pkijs.SignedData({
    version: 1,
    encapContentInfo: new pkijs.EncapsulatedContentInfo({ eContentType: OID.data }),
    signerInfos: [
      new pkijs.SignerInfo({
        version: 1,
        sid: new pkijs.IssuerAndSerialNumber({ issuer: certificate.issuer, serialNumber: certificate.serialNumber }),
        signedAttrs: signedAttributes(digest, signingTime),
      }),
    ],
    certificates,
  });
  await signedData.sign(privateKey, 0, DIGEST, data);
  const contentInfo = new pkijs.ContentInfo({ contentType: OID.signedData, content: signedData.toSchema(true) });
  return new Uint8Array(contentInfo.toSchema().toBER(false));
}
