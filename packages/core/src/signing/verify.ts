// Integrity check of every PDF signature in a file: each /ByteRange found
// in the bytes names the ranges its CMS signature covers; the signature is
// verified over them with the certificate it carries. Trust in that
// certificate is not judged (no trust store). Pure: PKI.js, asn1js and the
// WebCrypto object come in as arguments, so it runs in the page and in Node.
import type * as Asn1Namespace from "asn1js";
import type * as PkijsNamespace from "pkijs";
import { berToDer } from "./der";
import { latin1Text } from "./latin1";

export interface VerifierLibraries {
  pkijs: typeof PkijsNamespace;
  asn1js: typeof Asn1Namespace;
  crypto: Crypto;
}

export interface CertificateSummary {
  subject: string | null;
  issuer: string | null;
  notBefore: string | null;
  notAfter: string | null;
}

export interface SignatureEntry {
  index: number;
  byteRange: number[];
  integrityValid: boolean;
  trusted: null;
  certificate?: CertificateSummary;
  errors: string[];
  /** The signed ranges reach the end of the file (only white space may follow). */
  coversWholeDocument: boolean;
}

export interface SignatureReport {
  signatures: SignatureEntry[];
  allValid: boolean;
  warnings: string[];
}

export const ENGINE_NAME = "quillspan-editor";
const NO_SIGNATURES = "No PDF signatures were found in the input document.";
const TRUST_WARNING =
  "Integrity was checked locally; certificate trust was not established without an explicit trust store.";
const NOT_WHOLE = "The signature does not cover the whole document: bytes were added after the signed range.";
const MISMATCH = "The signature value does not match the signed bytes.";
const SIGNED_DATA = "1.2.840.113549.1.7.2";
// Bounds on what a hostile file can make the check do.
const MAX_SIGNATURES = 64;
const BYTE_RANGE = /\/ByteRange\s*\[\s*(\d{1,15})\s+(\d{1,15})\s+(\d{1,15})\s+(\d{1,15})\s*\]/g;
const WHOLE_GAP = /^<[0-9A-Fa-f\s]*>$/;
const HEX_STRING = /<[0-9A-Fa-f\s]*>/;
const TRAILING_SPACE = /^[\0\t\n\f\r ]*$/;

class EntryError extends Error {}

function namesOf(name: PkijsNamespace.RelativeDistinguishedNames): string | null {
  const parts = name.typesAndValues.map((pair) => `${pair.type}=${String(pair.value.valueBlock.value)}`);
  return parts.length > 0 ? parts.join(", ") : null;
}

function isoOf(time: PkijsNamespace.Time | undefined): string | null {
  const value = time?.value;
  return value instanceof Date && !Number.isNaN(value.getTime()) ? value.toISOString() : null;
}

function summary(certificate: PkijsNamespace.Certificate): CertificateSummary {
  return {
    subject: namesOf(certificate.subject),
    issuer: namesOf(certificate.issuer),
    notBefore: isoOf(certificate.notBefore),
    notAfter: isoOf(certificate.notAfter),
  };
}

function hexBytes(hex: string): Uint8Array {
  const digits = hex.length % 2 === 0 ? hex : `${hex}0`;
  const bytes = new Uint8Array(digits.length / 2);
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = parseInt(digits.slice(i * 2, i * 2 + 2), 16);
  return bytes;
}

// The DER in the gap [a + b, c): exactly one hexadecimal string, with
// nothing else hidden beside it.
function contentsOf(text: string, start: number, end: number): Uint8Array {
  const gap = text.slice(start, end);
  if (!WHOLE_GAP.test(gap)) {
    if (HEX_STRING.test(gap)) throw new EntryError("The ByteRange gap holds bytes other than the signature Contents.");
    throw new EntryError("Signature Contents were not found in the ByteRange gap.");
  }
  return hexBytes(gap.slice(1, -1).replace(/\s+/g, ""));
}

function signedDataOf(libs: VerifierLibraries, der: Uint8Array): PkijsNamespace.SignedData {
  const { pkijs, asn1js } = libs;
  const buffer = der.slice().buffer;
  const parsed = asn1js.fromBER(buffer);
  if (parsed.offset === -1) throw new EntryError("Unable to parse CMS signature data.");
  try {
    const info = new pkijs.ContentInfo({ schema: parsed.result });
    if (info.contentType !== SIGNED_DATA) throw new Error("not signed data");
    return new pkijs.SignedData({ schema: info.content });
  } catch {
    throw new EntryError("Unable to parse CMS signature data.");
  }
}

function rangesOf(bytes: Uint8Array, [a, b, c, d]: number[]): Uint8Array {
  const data = new Uint8Array(b + d);
  data.set(bytes.subarray(a, a + b), 0);
  data.set(bytes.subarray(c, c + d), b);
  return data;
}

interface VerifyOutcome {
  signatureVerified?: boolean | null;
  signerCertificate?: PkijsNamespace.Certificate | null;
  message?: string;
}

async function checkEntry(
  libs: VerifierLibraries,
  engine: PkijsNamespace.ICryptoEngine,
  bytes: Uint8Array,
  text: string,
  entry: SignatureEntry,
): Promise<void> {
  const [a, b, c] = entry.byteRange;
  // BER (indefinite lengths) is read too; the parser then sees DER only.
  const der = berToDer(contentsOf(text, a + b, c));
  const signedData = signedDataOf(libs, der);
  // With its own content the CMS would be checked over that content, not
  // over the document's bytes.
  if (signedData.encapContentInfo.eContent)
    throw new EntryError("The CMS signature holds its own content instead of signing the document's bytes.");
  let outcome: VerifyOutcome;
  let thrownError = false;
  try {
    outcome = await signedData.verify(
      {
        signer: 0,
        data: rangesOf(bytes, entry.byteRange).buffer as ArrayBuffer,
        trustedCerts: [],
        checkChain: false,
        extendedMode: true,
      },
      engine,
    );
  } catch (thrown) {
    outcome = (thrown && typeof thrown === "object" ? thrown : { message: String(thrown) }) as VerifyOutcome;
    entry.errors.push(outcome.message ?? String(thrown));
    thrownError = true;
  }
  entry.integrityValid = outcome.signatureVerified === true;
  if (!entry.integrityValid && !thrownError) entry.errors.push(MISMATCH);
  if (outcome.signerCertificate) entry.certificate = summary(outcome.signerCertificate);
}

/**
 * The SignatureReport of `bytes`: one entry per /ByteRange [a b c d] in
 * file order, each with its integrity, the signer's certificate when known,
 * its errors and whether it covers the whole file (an error on the last
 * signature when it does not). Fails only when a library is missing.
 */
export async function verifyPdfSignatures(
  bytes: Uint8Array,
  libs: Partial<VerifierLibraries>,
): Promise<SignatureReport> {
  const { pkijs, asn1js, crypto } = libs;
  if (!pkijs || !asn1js || !crypto?.subtle)
    throw new Error("PKI.js and WebCrypto are required for signature verification.");
  const engine = new pkijs.CryptoEngine({ name: ENGINE_NAME, crypto });
  pkijs.setEngine(ENGINE_NAME, engine);
  const full = { pkijs, asn1js, crypto };
  const text = latin1Text(bytes);
  const signatures: SignatureEntry[] = [];
  const matches = [...text.matchAll(BYTE_RANGE)];
  for (const [position, match] of matches.entries()) {
    const entry: SignatureEntry = {
      index: signatures.length + 1,
      byteRange: match.slice(1, 5).map(Number),
      integrityValid: false,
      trusted: null,
      errors: [],
      coversWholeDocument: false,
    };
    signatures.push(entry);
    try {
      const [a, b, c, d] = entry.byteRange;
      if (!(a === 0 && b >= 0 && c >= b && d >= 0 && c + d <= bytes.length))
        throw new EntryError("Invalid PDF ByteRange.");
      // Whole: nothing but white space after the ranges, and nothing but the
      // Contents string between them.
      const reachesEnd = TRAILING_SPACE.test(text.slice(c + d));
      entry.coversWholeDocument = reachesEnd && WHOLE_GAP.test(text.slice(a + b, c));
      if (!reachesEnd && position === matches.length - 1) entry.errors.push(NOT_WHOLE);
      if (entry.index > MAX_SIGNATURES)
        throw new EntryError(`Only the first ${MAX_SIGNATURES} signatures are checked.`);
      await checkEntry(full, engine, bytes, text, entry);
    } catch (error) {
      entry.integrityValid = false;
      entry.errors.push(error instanceof Error ? error.message : String(error));
    }
  }
  // The report's field order: the certificate, when known, before the errors.
  const ordered = signatures.map(
    ({ index, byteRange, integrityValid, trusted, certificate, errors, coversWholeDocument }) => ({
      index,
      byteRange,
      integrityValid,
      trusted,
      ...(certificate ? { certificate } : {}),
      errors,
      coversWholeDocument,
    }),
  );
  return {
    signatures: ordered,
    allValid: ordered.length > 0 && ordered.every((entry) => entry.integrityValid),
    warnings: [ordered.length === 0 ? NO_SIGNATURES : TRUST_WARNING],
  };
}
