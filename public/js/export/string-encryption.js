// Encryption of the strings of a document. pdf-lib-plus-encrypt encrypts
// streams only and writes every string as it is, while a reader of an
// encrypted file decrypts every string: titles, field names and values
// would read as garbage. Each string of each indirect object is therefore
// encrypted here with that object's key, as ISO 32000-1 7.6.2 asks.

const HEX_DIGITS = 16;

function toHex(bytes) {
  let text = "";
  for (const byte of bytes) text += byte.toString(HEX_DIGITS).padStart(2, "0");
  return text;
}

// The /Contents of a signature dictionary stays plain (ISO 32000-1 7.6.1).
function isSignatureDict(dict, PDFLib) {
  const type = dict.lookupMaybe(PDFLib.PDFName.of("Type"), PDFLib.PDFName);
  return type === PDFLib.PDFName.of("Sig");
}

function encryptNested(object, encryptString, PDFLib) {
  const { PDFDict, PDFArray, PDFStream, PDFString, PDFHexString, PDFName } = PDFLib;
  if (object instanceof PDFString || object instanceof PDFHexString) return encryptString(object.asBytes());
  if (object instanceof PDFStream) {
    encryptNested(object.dict, encryptString, PDFLib);
  } else if (object instanceof PDFDict) {
    const keepContents = isSignatureDict(object, PDFLib);
    for (const [key, value] of object.entries()) {
      if (keepContents && key === PDFName.of("Contents")) continue;
      const replaced = encryptNested(value, encryptString, PDFLib);
      if (replaced !== value) object.set(key, replaced);
    }
  } else if (object instanceof PDFArray) {
    for (let index = 0; index < object.size(); index++) {
      const value = object.get(index);
      const replaced = encryptNested(value, encryptString, PDFLib);
      if (replaced !== value) object.set(index, replaced);
    }
  }
  return object;
}

/**
 * Encrypts, in place, every string of every indirect object of `pdfDoc`
 * except the encryption dictionary, with the document's security handler
 * (set by `pdfDoc.encrypt`). Call it after the last object is created and
 * right before the save. Answers the number of strings encrypted.
 */
export function encryptDocumentStrings(pdfDoc, PDFLib) {
  const { context } = pdfDoc;
  const security = context.getSecurity();
  if (!security) throw new Error("The document has no security handler to encrypt its strings with");
  const encryptRef = context.trailerInfo.Encrypt;
  let count = 0;
  for (const [ref, object] of context.enumerateIndirectObjects()) {
    if (ref === encryptRef) continue;
    const encryptString = (bytes) => {
      count += 1;
      // A fresh function per string: each draws its own initialisation vector.
      const encrypt = security.getEncryptFn(ref.objectNumber, ref.generationNumber);
      return PDFLib.PDFHexString.of(toHex(encrypt(bytes)));
    };
    const replaced = encryptNested(object, encryptString, PDFLib);
    if (replaced !== object) context.assign(ref, replaced);
  }
  return count;
}
