// The signer's credentials made in the webview: an RSA key pair that cannot
// be exported, a self-signed X.509 certificate for the signer's name, and
// the detached CMS signature (adbe.pkcs7.detached) made with them. PKI.js,
// asn1js and WebCrypto come in as arguments.
import type * as Asn1Namespace from "asn1js";
import type * as PkijsNamespace from "pkijs";

export interface CryptoLibraries {
  pkijs: typeof PkijsNamespace;
  asn1js: typeof Asn1Namespace;
  crypto: Crypto;
}

const HASH = "SHA-256";
export const KEY_ALGORITHM: RsaHashedKeyGenParams = {
  name: "RSASSA-PKCS1-v1_5",
  modulusLength: 2048,
  publicExponent: new Uint8Array([1, 0, 1]),
  hash: HASH,
};
const OID = {
  commonName: "2.5.4.3",
  organisation: "2.5.4.10",
  keyUsage: "2.5.29.15",
  data: "1.2.840.113549.1.7.1",
  signedData: "1.2.840.113549.1.7.2",
};
const ORGANISATION = "Quillspan";
const SERIAL_BYTES = 16;
const DIGITAL_SIGNATURE_BIT = 0x80;
const UNUSED_BITS = 7;

function engineOf({ pkijs, crypto }: CryptoLibraries): PkijsNamespace.ICryptoEngine {
  return new pkijs.CryptoEngine({ name: "quillspan-signing", crypto });
}

/** RSASSA-PKCS1-v1_5, 2,048 bits, exponent 65537, SHA-256; not extractable, for sign and verify. */
export function generateSigningKeyPair(crypto: Crypto): Promise<CryptoKeyPair> {
  return crypto.subtle.generateKey(KEY_ALGORITHM, false, ["sign", "verify"]);
}

/**
 * 16 random bytes for a positive serial number whose DER keeps all of them:
 * the first byte lies in 0x01-0x7F (a top bit would make it negative, a
 * zero byte before one below 0x80 is not minimal DER).
 */
export function serialNumberBytes(crypto: Crypto): Uint8Array {
  const bytes = crypto.getRandomValues(new Uint8Array(SERIAL_BYTES));
  bytes[0] &= 0x7f;
  if (bytes[0] === 0) bytes[0] = 1;
  return bytes;
}

// Two relative names, CN then O, each in a set of its own (one set holding
// both would read "CN = name + O = Quillspan").
function signerName(libs: CryptoLibraries, commonName: string) {
  const { pkijs, asn1js } = libs;
  const attribute = (type: string, value: string) =>
    new asn1js.Set({
      value: [new pkijs.AttributeTypeAndValue({ type, value: new asn1js.Utf8String({ value }) }).toSchema()],
    });
  const sequence = new asn1js.Sequence({
    value: [attribute(OID.commonName, commonName), attribute(OID.organisation, ORGANISATION)],
  });
  const parsed = asn1js.fromBER(sequence.toBER(false));
  return new pkijs.RelativeDistinguishedNames({ schema: parsed.result });
}

/**
 * A version 3 certificate for CN = `commonName`, O = Quillspan, issued by
 * itself, valid from now for one calendar year, with one critical key usage
 * (digitalSignature), signed with the pair's private key and SHA-256.
 */
export async function generateSelfSignedCertificate(
  libs: CryptoLibraries,
  commonName: string,
  keyPair: CryptoKeyPair,
): Promise<PkijsNamespace.Certificate> {
  const { pkijs, asn1js } = libs;
  const engine = engineOf(libs);
  const certificate = new pkijs.Certificate();
  certificate.version = 2;
  certificate.serialNumber = new asn1js.Integer({ valueHex: serialNumberBytes(libs.crypto) });
  certificate.issuer = signerName(libs, commonName);
  certificate.subject = signerName(libs, commonName);
  const now = new Date();
  const later = new Date(now);
  later.setFullYear(later.getFullYear() + 1);
  certificate.notBefore.value = now;
  certificate.notAfter.value = later;
  const usage = new asn1js.BitString({ valueHex: new Uint8Array([DIGITAL_SIGNATURE_BIT]), unusedBits: UNUSED_BITS });
  certificate.extensions = [
    new pkijs.Extension({
      extnID: OID.keyUsage,
      critical: true,
      extnValue: usage.toBER(false),
      parsedValue: usage,
    }),
  ];
  await certificate.subjectPublicKeyInfo.importKey(keyPair.publicKey, engine);
  await certificate.sign(keyPair.privateKey, HASH, engine);
  return certificate;
}

/**
 * DER of a ContentInfo (signedData) holding SignedData version 1 without
 * content: one SignerInfo version 1 named by the certificate's issuer and
 * serial number, no signed attributes, SHA-256 over `data`; the certificate
 * included.
 */
export async function createPkcs7Signature(
  libs: CryptoLibraries,
  data: Uint8Array,
  privateKey: CryptoKey,
  certificate: PkijsNamespace.Certificate,
): Promise<Uint8Array> {
  const { pkijs } = libs;
  const signedData = new pkijs.SignedData({
    version: 1,
    encapContentInfo: new pkijs.EncapsulatedContentInfo({ eContentType: OID.data }),
    signerInfos: [
      new pkijs.SignerInfo({
        version: 1,
        sid: new pkijs.IssuerAndSerialNumber({ issuer: certificate.issuer, serialNumber: certificate.serialNumber }),
      }),
    ],
    certificates: [certificate],
  });
  await signedData.sign(privateKey, 0, HASH, data as Uint8Array<ArrayBuffer>, engineOf(libs));
  const info = new pkijs.ContentInfo({ contentType: OID.signedData, content: signedData.toSchema(true) });
  return new Uint8Array(info.toSchema().toBER(false));
}

/** True when `privateKey` makes signatures that the certificate's public key accepts. */
export async function keyMatchesCertificate(
  libs: CryptoLibraries,
  privateKey: CryptoKey,
  certificate: PkijsNamespace.Certificate,
): Promise<boolean> {
  const probe = libs.crypto.getRandomValues(new Uint8Array(32));
  const signature = await libs.crypto.subtle.sign(KEY_ALGORITHM.name, privateKey, probe);
  const publicKey = await certificate.getPublicKey(
    { algorithm: { algorithm: KEY_ALGORITHM, usages: ["verify"] } },
    engineOf(libs),
  );
  return libs.crypto.subtle.verify(KEY_ALGORITHM.name, publicKey, signature, probe);
}
