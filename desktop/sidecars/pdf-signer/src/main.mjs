// The signing script: reads one request on standard input, signs the PDF
// with the PKCS#12 certificate file and prints one answer on standard output:
// {"success", "pdfBase64", "error"}. Failures it can explain are answers with
// success false; anything else ends it with status 1 and a message on
// standard error.
import { CertificateFileError, commonName, openPkcs12 } from "./pkcs12.mjs";
import { createDetachedSignature } from "./cms.mjs";
import PDFLib from "pdf-lib-plus-encrypt";
import {
  PdfSigningError,
  addSignaturePlaceholder,
  fixByteRange,
  insertSignature,
} from "../../../../packages/core/src/signing/placeholder.ts";

class RequestError extends Error {}

async function readStandardInput() {
  const chunks = [];
  for await (const chunk of process.stdin) chunks.push(chunk);
  return Buffer.concat(chunks).toString("utf8");
}

function optionalText(request, key) {
  const value = request[key];
  if (value === undefined || value === null) return "";
  if (typeof value !== "string") throw new RequestError(`"${key}" must be text or null`);
  return value;
}

function requiredText(request, key) {
  if (typeof request[key] !== "string") throw new RequestError(`"${key}" must be text`);
  return request[key];
}

function parseRequest(text) {
  let request;
  try {
    request = JSON.parse(text);
  } catch (error) {
    throw new RequestError(`The request is not JSON: ${error.message}`);
  }
  if (request === null || typeof request !== "object") throw new RequestError("The request is not a JSON object");
  if (request.action !== "sign") throw new RequestError(`Unknown action: ${JSON.stringify(request.action)}`);
  return {
    pdf: decodeBase64(requiredText(request, "pdfBase64"), "pdfBase64"),
    certificate: decodeBase64(requiredText(request, "certBase64"), "certBase64"),
    password: requiredText(request, "password"),
    reason: optionalText(request, "reason"),
    location: optionalText(request, "location"),
  };
}

function decodeBase64(text, key) {
  if (!/^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/.test(text))
    throw new RequestError(`"${key}" is not base64`);
  return new Uint8Array(Buffer.from(text, "base64"));
}

async function sign(request) {
  const { privateKey, certificate, certificates } = await openPkcs12(request.certificate, request.password);
  const signingTime = new Date();
  // The script writes its texts as UTF-16 hex strings and its date in
  // pdf-lib's UTC form.
  const { bytes: prepared } = await addSignaturePlaceholder(PDFLib, request.pdf, {
    signerName: commonName(certificate),
    reason: request.reason,
    location: request.location,
    signingDate: PDFLib.PDFString.fromDate(signingTime).asString(),
    stringForm: "utf16-hex",
  });
  const { byteRange, signedBytes } = fixByteRange(prepared);
  const signature = await createDetachedSignature(signedBytes, privateKey, certificate, certificates, signingTime);
  return insertSignature(prepared, byteRange, signature);
}

function answer(success, pdfBase64, error) {
  process.stdout.write(JSON.stringify({ success, pdfBase64, error }));
}

async function main() {
  try {
    const signed = await sign(parseRequest(await readStandardInput()));
    answer(true, Buffer.from(signed).toString("base64"), null);
  } catch (error) {
    if (!(error instanceof RequestError || error instanceof CertificateFileError || error instanceof PdfSigningError))
      throw error;
    answer(false, null, error.message);
  }
}

main().catch((error) => {
  process.stderr.write(`pdf-signer: ${error?.stack ?? error}\n`);
  process.exitCode = 1;
});
