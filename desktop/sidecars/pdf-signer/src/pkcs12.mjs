// Opens a PKCS#12 file (.p12/.pfx) with its password: the private key as a
// WebCrypto signing key, the signer's certificate and the other certificates.
import * as asn1js from "asn1js";
import { pkijs, subtle } from "./crypto-engine.mjs";

const OID = {
  data: "1.2.840.113549.1.7.1",
  encryptedData: "1.2.840.113549.1.7.6",
  keyBag: "1.2.840.113549.1.12.10.1.1",
  shroudedKeyBag: "1.2.840.113549.1.12.10.1.2",
  certBag: "1.2.840.113549.1.12.10.1.3",
  x509Certificate: "1.2.840.113549.1.9.22.1",
  localKeyId: "1.2.840.113549.1.9.21",
  rsaEncryption: "1.2.840.113549.1.1.1",
  ecPublicKey: "1.2.840.10045.2.1",
  basicConstraints: "2.5.29.19",
  commonName: "2.5.4.3",
  pbes2: "1.2.840.113549.1.5.13",
  pbkdf2: "1.2.840.113549.1.5.12",
};
// A file sets its own key-derivation work; real exporters write at most a few
// hundred thousand rounds, so anything above this is refused before any
// derivation runs instead of occupying the signer for hours.
export const MAX_KEY_DERIVATION_ROUNDS = 10_000_000;
// The password-based encryptions of PKCS#12 itself (RC2, RC4, 3DES), which
// OpenSSL writes with -legacy and WebCrypto cannot decrypt.
const LEGACY_PBE_PREFIX = "1.2.840.113549.1.12.1.";
const LEGACY_PBE_NAMES = {
  1: "pbeWithSHAAnd128BitRC4",
  2: "pbeWithSHAAnd40BitRC4",
  3: "pbeWithSHAAnd3-KeyTripleDES-CBC",
  4: "pbeWithSHAAnd2-KeyTripleDES-CBC",
  5: "pbeWithSHAAnd128BitRC2-CBC",
  6: "pbeWithSHAAnd40BitRC2-CBC",
};
const CURVES = { "1.2.840.10045.3.1.7": "P-256", "1.3.132.0.34": "P-384", "1.3.132.0.35": "P-521" };

export class CertificateFileError extends Error {}

function toArrayBuffer(bytes) {
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
}

function parseDer(bytes, what) {
  const parsed = asn1js.fromBER(toArrayBuffer(bytes));
  if (parsed.offset === -1) throw new CertificateFileError(`The ${what} is not valid DER data`);
  return parsed.result;
}

function refuseLegacyEncryption(algorithmId) {
  if (!algorithmId.startsWith(LEGACY_PBE_PREFIX)) return;
  const name = LEGACY_PBE_NAMES[algorithmId.slice(LEGACY_PBE_PREFIX.length)] ?? algorithmId;
  throw new CertificateFileError(
    `The certificate file uses the legacy encryption ${name}, which is not supported; ` +
      "export it again with PBES2 and AES-256 (the default of OpenSSL 3 without -legacy)",
  );
}

function refuseCostlyRounds(rounds) {
  if (Number.isSafeInteger(rounds) && rounds <= MAX_KEY_DERIVATION_ROUNDS) return;
  throw new CertificateFileError(
    `The certificate file asks for ${Number.isSafeInteger(rounds) ? rounds.toLocaleString("en-US") : "an unreadable number of"} ` +
      `key-derivation rounds, more than the ${MAX_KEY_DERIVATION_ROUNDS.toLocaleString("en-US")} this program accepts; ` +
      "export it again with the usual settings",
  );
}

// An ASN.1 INTEGER block's value. The parsed objects' own counts come from
// asn1js's `valueDec`, which reads 0 for integers of four bytes or more, so
// counts are read from the block itself.
function integerValue(block) {
  if (!(block instanceof asn1js.Integer)) return Number.NaN;
  return Number(block.toBigInt());
}

// The PBKDF2 rounds of a PBES2 encryption, checked before it is decrypted.
function refuseCostlyEncryption(algorithm) {
  if (algorithm.algorithmId !== OID.pbes2) return;
  let rounds;
  try {
    const pbes2 = new pkijs.PBES2Params({ schema: algorithm.algorithmParams });
    if (pbes2.keyDerivationFunc.algorithmId !== OID.pbkdf2) return;
    // PBKDF2-params: salt, iterationCount, ...
    rounds = integerValue(pbes2.keyDerivationFunc.algorithmParams.valueBlock.value[1]);
  } catch {
    throw new CertificateFileError("The certificate file's encryption parameters are damaged");
  }
  refuseCostlyRounds(rounds);
}

// The MAC's rounds: PFX is version, authSafe, macData { mac, macSalt,
// iterations DEFAULT 1 }.
function macRounds(schema) {
  const macData = schema.valueBlock?.value?.[2];
  if (!macData) return null;
  const iterations = macData.valueBlock?.value?.[2];
  return iterations ? integerValue(iterations) : 1;
}

// The encrypted parts' rounds, read from a copy of the unverified contents
// before the integrity check derives anything. Contents this cannot read are
// left to the checks that follow.
function refuseCostlyParts(pfx) {
  let algorithms = [];
  try {
    const safe = new pkijs.AuthenticatedSafe({ schema: asn1js.fromBER(pfx.authSafe.content.getValue()).result });
    algorithms = safe.safeContents
      .filter((part) => part.contentType === OID.encryptedData)
      .map((part) => new pkijs.EncryptedData({ schema: part.content }).encryptedContentInfo.contentEncryptionAlgorithm);
  } catch {
    return;
  }
  for (const algorithm of algorithms) refuseCostlyEncryption(algorithm);
}

async function openContainer(bytes, password) {
  let pfx;
  let rounds;
  try {
    const schema = parseDer(bytes, "certificate file");
    pfx = new pkijs.PFX({ schema });
    rounds = pfx.macData ? macRounds(schema) : null;
  } catch (error) {
    if (error instanceof CertificateFileError) throw error;
    throw new CertificateFileError("The certificate file is not a PKCS#12 file");
  }
  if (rounds !== null) refuseCostlyRounds(rounds);
  refuseCostlyParts(pfx);
  try {
    await pfx.parseInternalValues({ password, checkIntegrity: true });
  } catch (error) {
    throw new CertificateFileError("Wrong password for the certificate file, or the file is damaged");
  }
  return pfx.parsedValue.authenticatedSafe;
}

// Every safe bag of the file, decrypting the encrypted parts.
async function safeBags(authenticatedSafe, password) {
  const parts = authenticatedSafe.safeContents;
  for (const part of parts) {
    if (part.contentType !== OID.encryptedData) continue;
    // Parsing consumes the schema object, so the check reads a copy and
    // leaves the original to the decryption below.
    const encrypted = new pkijs.EncryptedData({ schema: asn1js.fromBER(part.content.toBER(false)).result });
    refuseLegacyEncryption(encrypted.encryptedContentInfo.contentEncryptionAlgorithm.algorithmId);
    refuseCostlyEncryption(encrypted.encryptedContentInfo.contentEncryptionAlgorithm);
  }
  await authenticatedSafe.parseInternalValues({ safeContents: parts.map(() => ({ password })) });
  return authenticatedSafe.parsedValue.safeContents.flatMap((contents) => contents.value.safeBags);
}

function localKeyId(bag) {
  const attribute = (bag.bagAttributes ?? []).find((a) => a.type === OID.localKeyId);
  const value = attribute?.values?.[0]?.valueBlock?.valueHexView;
  return value ? Buffer.from(value).toString("hex") : null;
}

async function privateKeyInfo(bag, password) {
  if (bag.bagId === OID.keyBag) return bag.bagValue;
  refuseLegacyEncryption(bag.bagValue.encryptionAlgorithm.algorithmId);
  refuseCostlyEncryption(bag.bagValue.encryptionAlgorithm);
  await bag.bagValue.parseInternalValues({ password });
  return bag.bagValue.parsedValue;
}

async function importSigningKey(keyInfo) {
  const algorithm = keyInfo.privateKeyAlgorithm;
  let parameters;
  if (algorithm.algorithmId === OID.rsaEncryption) {
    parameters = { name: "RSASSA-PKCS1-v1_5", hash: "SHA-256" };
  } else if (algorithm.algorithmId === OID.ecPublicKey) {
    const curve = CURVES[algorithm.algorithmParams?.valueBlock?.toString?.()];
    if (!curve) throw new CertificateFileError("The certificate's elliptic curve is not supported");
    parameters = { name: "ECDSA", namedCurve: curve };
  } else {
    throw new CertificateFileError(`The certificate's key type (${algorithm.algorithmId}) is not supported`);
  }
  const der = keyInfo.toSchema().toBER(false);
  return subtle.importKey("pkcs8", der, parameters, false, ["sign"]);
}

function isAuthority(certificate) {
  const extension = (certificate.extensions ?? []).find((e) => e.extnID === OID.basicConstraints);
  return extension?.parsedValue?.cA === true;
}

// The certificate that belongs to the key: the one with the key's local key
// identifier, else the only end-entity certificate, else the first.
function signerCertificate(certificates, keyId) {
  const byId = certificates.find((c) => keyId && c.keyId === keyId);
  if (byId) return byId.certificate;
  const endEntities = certificates.filter((c) => !isAuthority(c.certificate));
  return (endEntities[0] ?? certificates[0]).certificate;
}

export function commonName(certificate) {
  const attribute = certificate.subject.typesAndValues.find((t) => t.type === OID.commonName);
  return attribute ? attribute.value.valueBlock.value : "";
}

// Opens `bytes` (the PKCS#12 file) with `passwordText`. Answers
// { privateKey, certificate, certificates } or throws CertificateFileError
// with a sentence for the user.
export async function openPkcs12(bytes, passwordText) {
  const password = toArrayBuffer(new TextEncoder().encode(passwordText));
  const authenticatedSafe = await openContainer(bytes, password);
  const bags = await safeBags(authenticatedSafe, password);

  const keyBags = bags.filter((b) => b.bagId === OID.keyBag || b.bagId === OID.shroudedKeyBag);
  if (keyBags.length === 0) throw new CertificateFileError("The certificate file holds no private key");
  const certificates = bags
    .filter((b) => b.bagId === OID.certBag && b.bagValue.certId === OID.x509Certificate)
    .map((b) => ({ certificate: b.bagValue.parsedValue, keyId: localKeyId(b) }));
  if (certificates.length === 0) throw new CertificateFileError("The certificate file holds no certificate");

  const privateKey = await importSigningKey(await privateKeyInfo(keyBags[0], password));
  return {
    privateKey,
    certificate: signerCertificate(certificates, localKeyId(keyBags[0])),
    certificates: certificates.map((c) => c.certificate),
  };
}
