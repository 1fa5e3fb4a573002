// Password protection of the final bytes: AES-256 with the password check
// of revision 6 (V5, R6), the user and owner passwords equal and every
// permission granted, unless the protection the document came with is
// kept: then its permission flags are written again. It is the last step of every export, so the
// encrypted file is exactly what is saved.

import { updateAppearancesKeepingXfa } from "./form-access.js";
import { encryptDocumentStrings } from "./string-encryption.js";
import { isPasswordDebugOn } from "./diagnostics.js";
import { recordPasswordDiagnostics } from "./password-diagnostics.js";

// The encryption routine picks its cipher from the header's version:
// "1.7ext3" gives AES-256, "1.7" only AES-128, older versions RC4. It
// writes revision 5, whose password check is a single SHA-256 and fast to
// guess at; the password entries are then rewritten for revision 6
// (ISO 32000-2), which seals the same file key.
const AES_256_VERSION = "1.7ext3";
const HEADER_MAJOR = 1;
const HEADER_MINOR = 7;
const REVISION = 6;
// Readers know AES-256 with the revision 6 check as ADBE extension level 8.
const ADOBE_EXTENSION_LEVEL = 8;
// The engine bundle is staged beside the page (build/public/core/), not under js/.
const CORE_URL = "/core/index.js";

const ALL_PERMISSIONS = Object.freeze({
  printing: "highResolution",
  modifying: true,
  copying: true,
  annotating: true,
  fillingForms: true,
  contentAccessibility: true,
  documentAssembly: true,
});

// Permission bits of /P (bit n has the value 2^(n-1)).
const PERMISSION_BITS = Object.freeze({
  print: 1 << 2,
  modify: 1 << 3,
  copy: 1 << 4,
  annotate: 1 << 5,
  fillForms: 1 << 8,
  accessibility: 1 << 9,
  assemble: 1 << 10,
  printHighResolution: 1 << 11,
});

/**
 * The library's permission options that give the /P flags `flags` (a
 * signed 32-bit number); every permission when `flags` is not a number.
 */
export function permissionsOfFlags(flags) {
  if (!Number.isInteger(flags)) return { ...ALL_PERMISSIONS };
  const has = (bit) => (flags & bit) !== 0;
  /** @type {false | "lowResolution" | "highResolution"} */
  let printing = false;
  if (has(PERMISSION_BITS.print))
    printing = has(PERMISSION_BITS.printHighResolution) ? "highResolution" : "lowResolution";
  return {
    printing,
    modifying: has(PERMISSION_BITS.modify),
    copying: has(PERMISSION_BITS.copy),
    annotating: has(PERMISSION_BITS.annotate),
    fillingForms: has(PERMISSION_BITS.fillForms),
    contentAccessibility: has(PERMISSION_BITS.accessibility),
    documentAssembly: has(PERMISSION_BITS.assemble),
  };
}

// Readers learn from /Extensions that the file needs AES-256 with revision 6.
function declareAes256Extension(pdfDoc, PDFLib) {
  try {
    const extensions = pdfDoc.context.obj({ ADBE: { BaseVersion: "1.7", ExtensionLevel: ADOBE_EXTENSION_LEVEL } });
    pdfDoc.catalog.set(PDFLib.PDFName.of("Extensions"), extensions);
  } catch (error) {
    console.warn("The AES-256 extension could not be declared:", error?.name ?? "Error");
  }
}

// The file key of the library's security handler (a word array of 32-bit
// big-endian words) as bytes.
function fileKeyBytes(pdfDoc) {
  const key = pdfDoc._security?.encryptionKey;
  if (!key || key.sigBytes !== 32) throw new Error("The PDF library did not set up an AES-256 file key");
  return Uint8Array.from(
    { length: key.sigBytes },
    (_, index) => (key.words[index >>> 2] >>> (24 - (index % 4) * 8)) & 0xff,
  );
}

const hexOf = (bytes) => Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");

// /R 6 with its /U, /UE, /O and /OE; /Perms and the file key stay as the
// library made them (they are the same for revisions 5 and 6).
async function sealForRevision6(pdfDoc, password, PDFLib, revision6Entries) {
  const { PDFName, PDFNumber, PDFHexString } = PDFLib;
  const dict = pdfDoc.context.lookup(pdfDoc.context.trailerInfo.Encrypt, PDFLib.PDFDict);
  const random = (count) => globalThis.crypto.getRandomValues(new Uint8Array(count));
  const entries = await revision6Entries(fileKeyBytes(pdfDoc), password, password, random);
  dict.set(PDFName.of("R"), PDFNumber.of(REVISION));
  for (const [key, value] of Object.entries(entries)) dict.set(PDFName.of(key), PDFHexString.of(hexOf(value)));
}

async function encryptWithAes256(pdfDoc, password, permissions, PDFLib, revision6Entries) {
  const header = PDFLib.PDFHeader.forVersion(HEADER_MAJOR, HEADER_MINOR);
  pdfDoc.context.header = header;
  declareAes256Extension(pdfDoc, PDFLib);
  // Only the encrypt call sees the extended version; the written header stays %PDF-1.7.
  header.getVersion = () => AES_256_VERSION;
  try {
    await pdfDoc.encrypt({ userPassword: password, ownerPassword: password, permissions });
  } finally {
    delete header.getVersion;
  }
  await sealForRevision6(pdfDoc, password, PDFLib, revision6Entries);
}

/**
 * Encrypts `pdfBytes` with `password` (revision 6; `revision6Entries` is
 * the engine's sealing function, loaded from the page's core bundle when
 * not given). `options.updateFieldAppearances`
 * (default true) regenerates stale form-field appearances first;
 * `options.debugLabel` names the diagnostics of this call;
 * `options.permissions` (the /P flags of the protection the document came
 * with, or null for every permission) sets what the protection allows. Resolves with
 * the encrypted bytes; rejects on an empty password, on bytes that are not
 * a PDF, and on bytes that are already encrypted (encrypting them again
 * would mix two encryptions in one file).
 */
export async function applyPasswordProtectionToBytes(
  pdfBytes,
  password,
  options = {},
  { PDFLib = globalThis.PDFLib, revision6Entries = null } = {},
) {
  const { updateFieldAppearances = true, debugLabel = "password-protect", permissions = null } = options;
  if (typeof password !== "string" || password === "") throw new Error("A password is needed to protect the PDF");
  const seal = revision6Entries ?? (await import(CORE_URL)).revision6Entries;
  // The document's own /Producer and /Creator stay: pdf-lib would put its name there.
  const pdfDoc = await PDFLib.PDFDocument.load(pdfBytes, { ignoreEncryption: true, updateMetadata: false });
  if (pdfDoc.isEncrypted) throw new Error("The PDF is already encrypted; it cannot be protected a second time");
  if (updateFieldAppearances && pdfDoc.catalog.has(PDFLib.PDFName.of("AcroForm"))) {
    updateAppearancesKeepingXfa(pdfDoc, PDFLib);
  }
  await pdfDoc.flush();
  await encryptWithAes256(pdfDoc, password, permissionsOfFlags(permissions), PDFLib, seal);
  encryptDocumentStrings(pdfDoc, PDFLib);
  const encrypted = await pdfDoc.save({ useObjectStreams: false, updateFieldAppearances: false });
  if (isPasswordDebugOn())
    await recordPasswordDiagnostics({ before: pdfBytes, after: encrypted, password, debugLabel });
  return encrypted;
}
