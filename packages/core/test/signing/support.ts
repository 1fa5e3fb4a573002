// Shared helpers of the signing tests: the libraries as the page hands them
// over, one set of credentials per name, and the independent tools (pdfsig,
// qpdf, openssl) run on files in a scratch folder.
import { execFileSync, spawnSync } from "node:child_process";
import { webcrypto } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import * as asn1js from "asn1js";
import pdfLib from "pdf-lib-plus-encrypt";
import * as pkijs from "pkijs";
import { generateSelfSignedCertificate, generateSigningKeyPair, signPdfBytes } from "../../src/signing/index";

const here = dirname(fileURLToPath(import.meta.url));
export const DOCUMENTS = join(here, "../../../../tests/fixtures/documents");
export const crypto = webcrypto as unknown as Crypto;
export const libs = { pdfLib, pkijs, asn1js, crypto };
export { pdfLib };

export function documentBytes(name: string): Uint8Array {
  return new Uint8Array(readFileSync(join(DOCUMENTS, name)));
}

const made = new Map<string, Promise<{ privateKey: CryptoKey; certificate: pkijs.Certificate }>>();

/** One key pair and certificate per name for the whole test file. */
export function credentialsFor(name: string) {
  if (!made.has(name)) {
    made.set(
      name,
      (async () => {
        const keys = await generateSigningKeyPair(crypto);
        return { privateKey: keys.privateKey, certificate: await generateSelfSignedCertificate(libs, name, keys) };
      })(),
    );
  }
  return made.get(name)!;
}

export async function signAs(pdfBytes: Uint8Array, signerName: string, reason = "", location = "") {
  const { privateKey, certificate } = await credentialsFor(signerName);
  return signPdfBytes(libs, pdfBytes, { signerName, reason, location, privateKey, certificate });
}

/** A scratch folder for the tools, removed by `dispose`. */
export function scratch() {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-signing-test-"));
  return {
    folder,
    write(name: string, bytes: Uint8Array) {
      const path = join(folder, name);
      writeFileSync(path, bytes);
      return path;
    },
    dispose: () => rmSync(folder, { recursive: true, force: true }),
  };
}

/** An RSA key and a self-signed certificate for `subject`, written as PEM files in `folder`. */
export function selfSignedPair(folder: string, subject: string) {
  const key = join(folder, "key.pem");
  const cert = join(folder, "cert.pem");
  run("openssl", [
    "req",
    "-x509",
    "-newkey",
    "rsa:2048",
    "-nodes",
    "-keyout",
    key,
    "-out",
    cert,
    "-days",
    "2",
    "-subj",
    subject,
  ]);
  return { key, cert };
}

/** Output of a tool, whatever its exit status, standard error included. */
export function tool(command: string, args: string[]) {
  const run = spawnSync(command, args, { encoding: "latin1", maxBuffer: 64 * 1024 * 1024 });
  return { status: run.status, out: `${run.stdout}${run.stderr}` };
}

export const run = (command: string, args: string[]) =>
  execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });

/** pdfsig's judgement of the first (or `index`-th) signature of `path`. */
export function pdfsigOf(path: string, index = 1) {
  const out = tool("pdfsig", [path]).out;
  const block = out.split(/^Signature #/m)[index] ?? "";
  return {
    out,
    block,
    valid: /Signature Validation: Signature is Valid\./.test(block),
    whole: /- Total document signed/.test(block),
  };
}

/** The objects of `path` as qpdf's JSON shows them (strings decoded, prefixed "u:"). */
export function qpdfObjects(path: string): Record<string, unknown>[] {
  const json = JSON.parse(run("qpdf", ["--json=2", "--json-key=qpdf", path]));
  return Object.values(json.qpdf[1] as Record<string, { value?: Record<string, unknown> }>).map(
    (entry) => entry.value ?? {},
  );
}

/** The ByteRange [a, b, c, d] written in the last signature of `bytes`. */
export function lastByteRange(bytes: Uint8Array): number[] {
  const text = Buffer.from(bytes).toString("latin1");
  const all = [...text.matchAll(/\/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]/g)];
  return all[all.length - 1].slice(1, 5).map(Number);
}

/**
 * The signed ranges and the DER in the gap of the last signature, as an
 * outside checker cuts them: openssl's asn1parse gives the DER's length.
 */
export function rangesAndSignature(bytes: Uint8Array, folder: string) {
  const [a, b, c, d] = lastByteRange(bytes);
  const ranges = Buffer.concat([Buffer.from(bytes.subarray(a, a + b)), Buffer.from(bytes.subarray(c, c + d))]);
  const padded = Buffer.from(Buffer.from(bytes.subarray(a + b + 1, c - 1)).toString("latin1"), "hex");
  const path = join(folder, "padded.der");
  writeFileSync(path, padded);
  const head = /^\s*0:d=0\s+hl=(\d+)\s+l=\s*(\d+)/.exec(
    tool("openssl", ["asn1parse", "-inform", "DER", "-in", path]).out,
  );
  if (!head) throw new Error("openssl cannot read the signature's DER");
  return { ranges, der: padded.subarray(0, Number(head[1]) + Number(head[2])) };
}
