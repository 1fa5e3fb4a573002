// Decryption of a PDF protected by the standard security handler: reads
// the /Encrypt dictionary, checks a password, and writes the file again
// with every string and stream deciphered and /Encrypt removed. Object
// streams are deciphered and their objects written at the top level;
// cross-reference streams are replaced by one classic table.

import { aesDecryptWithIv } from "./aes";
import { ReadBudget, type BudgetOptions } from "./read-budget";
import {
  DEFAULT_READ_LIMITS,
  PdfReadError,
  decodeObjectStreamData,
  readPdfFile,
  type PdfObject,
  type ReadLimits,
} from "./pdf-file-reader";
import { entryOf, type PdfDict, type PdfValue } from "./pdf-syntax";
import { writePdfFile, type WrittenObject } from "./pdf-writer";
import { fileKeyForPassword, objectKey, type StandardSecurity } from "./security-handler";
import { rc4 } from "./rc4";

type Bytes = Uint8Array;

/** How a crypt filter deciphers: not at all, RC4, AES-128 or AES-256. */
export type CryptMethod = "identity" | "rc4" | "aes128" | "aes256";

/** The /Encrypt dictionary is missing, damaged, or names something this reader does not do. */
export class PdfDecryptionError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "PdfDecryptionError";
  }
}

const damaged = (detail: string) => new PdfDecryptionError(`The PDF's encryption dictionary is damaged: ${detail}.`);

interface Handler {
  security: StandardSecurity;
  strings: CryptMethod;
  streams: CryptMethod;
  filters: Map<string, CryptMethod>;
  encryptRef?: number;
}

/** A protected file, read and ready to be opened with a password. */
export interface EncryptedPdf {
  /** The handler's revision (2 to 6). */
  readonly revision: number;
  /** The permission flags of its /P entry, as a signed 32-bit number. */
  readonly permissions: number;
  /** The decrypted file, or null when `password` is neither the user nor the owner password. */
  unlock(password: string): Promise<Bytes | null>;
}

const number = (dict: PdfDict, key: string): number | undefined => {
  const value = entryOf(dict, key, "number");
  return value ? Number(value.text) : undefined;
};

function resolve(value: PdfValue | undefined, objects: Map<number, PdfObject>): PdfValue | undefined {
  return value?.kind === "ref" ? objects.get(value.num)?.value : value;
}

function cryptFilters(dict: PdfDict, objects: Map<number, PdfObject>, version: number): Map<string, CryptMethod> {
  const filters = new Map<string, CryptMethod>([["Identity", "identity"]]);
  const table = resolve(dict.entries.get("CF"), objects);
  if (table?.kind !== "dict") return filters;
  for (const [name, entry] of table.entries) {
    if (name === "Identity") continue;
    const filter = resolve(entry, objects);
    if (filter?.kind !== "dict") throw damaged(`the crypt filter ${name} is not a dictionary`);
    const method = entryOf(filter, "CFM", "name")?.name ?? "None";
    if (method === "None") filters.set(name, "identity");
    else if (method === "V2") filters.set(name, "rc4");
    else if (method === "AESV2") filters.set(name, "aes128");
    else if (method === "AESV3" && version >= 5) filters.set(name, "aes256");
    else
      throw new PdfDecryptionError(
        `The PDF uses the crypt filter method ${method}, which this program cannot decrypt.`,
      );
  }
  return filters;
}

// Version 4 takes the key length from the standard crypt filter's /Length
// (in bytes, though some writers give bits), else from /Length, else 128 bits.
function version4KeyLength(dict: PdfDict, objects: Map<number, PdfObject>, lengthBits: number): number {
  const table = resolve(dict.entries.get("CF"), objects);
  const name = entryOf(dict, "StmF", "name")?.name ?? entryOf(dict, "StrF", "name")?.name;
  const filter = table?.kind === "dict" && name ? resolve(table.entries.get(name), objects) : undefined;
  const own = filter?.kind === "dict" ? number(filter, "Length") : undefined;
  if (own !== undefined && own >= 5 && own <= 16) return own;
  if (own !== undefined && own >= 40 && own <= 128 && own % 8 === 0) return own / 8;
  return dict.entries.has("Length") ? lengthBits / 8 : 16;
}

function requiredString(dict: PdfDict, key: string, minimum: number): Bytes {
  const value = entryOf(dict, key, "string");
  if (!value) throw damaged(`/${key} is missing`);
  if (value.bytes.length < minimum) throw damaged(`/${key} has ${value.bytes.length} bytes, fewer than ${minimum}`);
  return value.bytes;
}

function readHandler(file: ReturnType<typeof readPdfFile>, reference: PdfValue): Handler {
  const { trailer, objects } = file;
  const dict = resolve(reference, objects);
  if (dict?.kind !== "dict") throw damaged("/Encrypt does not lead to a dictionary");
  const filter = entryOf(dict, "Filter", "name")?.name;
  if (filter !== "Standard") {
    throw new PdfDecryptionError(
      `The PDF is protected by the security handler ${filter ?? "(none named)"}, which this program cannot open.`,
    );
  }
  const version = number(dict, "V") ?? 0;
  const revision = number(dict, "R");
  const permissions = number(dict, "P");
  if (revision === undefined || !Number.isInteger(revision)) throw damaged("/R is missing");
  if (revision < 2 || revision > 6)
    throw new PdfDecryptionError(
      `The PDF uses revision ${revision} of the standard security handler, which this program cannot open.`,
    );
  if (![1, 2, 4, 5].includes(version))
    throw new PdfDecryptionError(`The PDF uses encryption version ${version}, which this program cannot open.`);
  if (permissions === undefined || !Number.isInteger(permissions)) throw damaged("/P is missing");
  const modern = revision >= 5;
  const lengthBits = version === 1 ? 40 : (number(dict, "Length") ?? 40);
  let keyLength = modern ? 32 : lengthBits / 8;
  if (!modern && (!Number.isInteger(keyLength) || keyLength < 5 || keyLength > 16))
    throw damaged(`/Length ${lengthBits} is not a key length`);
  const filters =
    version >= 4 ? cryptFilters(dict, objects, version) : new Map<string, CryptMethod>([["Identity", "identity"]]);
  const named = (key: string): CryptMethod => {
    const name = entryOf(dict, key, "name")?.name ?? "Identity";
    const method = filters.get(name);
    if (!method) throw damaged(`/${key} names the crypt filter ${name}, which /CF does not define`);
    return method;
  };
  const strings = version >= 4 ? named("StrF") : "rc4";
  const streams = version >= 4 ? named("StmF") : "rc4";
  if (version === 4) keyLength = version4KeyLength(dict, objects, lengthBits);
  const id = resolve(trailer.entries.get("ID"), objects);
  const firstId = id?.kind === "array" && id.items[0]?.kind === "string" ? id.items[0].bytes : new Uint8Array(0);
  const encryptMetadata = entryOf(dict, "EncryptMetadata", "keyword")?.text !== "false";
  const security: StandardSecurity = {
    revision,
    keyLength,
    permissions,
    encryptMetadata,
    fileId: firstId,
    owner: requiredString(dict, "O", modern ? 48 : 32),
    user: requiredString(dict, "U", modern ? 48 : 32),
    ownerKey: modern ? requiredString(dict, "OE", 32) : undefined,
    userKey: modern ? requiredString(dict, "UE", 32) : undefined,
  };
  return { security, strings, streams, filters, encryptRef: reference.kind === "ref" ? reference.num : undefined };
}

class Decryptor {
  constructor(
    private readonly handler: Handler,
    private readonly fileKey: Bytes,
  ) {}

  async bytes(method: CryptMethod, num: number, gen: number, data: Bytes): Promise<Bytes> {
    if (method === "identity") return data;
    const key = objectKey(this.fileKey, num, gen, method !== "rc4", method === "aes256");
    return method === "rc4" ? rc4(key, data) : aesDecryptWithIv(key, data);
  }

  // Every string inside `value`, deciphered with the object's key. The
  // /Contents of a signature dictionary is stored plain (ISO 32000-2 7.6.2).
  async value(value: PdfValue, num: number, gen: number): Promise<PdfValue> {
    if (value.kind === "string")
      return { kind: "string", bytes: await this.bytes(this.handler.strings, num, gen, value.bytes) };
    if (value.kind === "array") {
      const items: PdfValue[] = [];
      for (const item of value.items) items.push(await this.value(item, num, gen));
      return { kind: "array", items };
    }
    if (value.kind !== "dict") return value;
    const type = entryOf(value, "Type", "name")?.name;
    const signature = (type === "Sig" || type === "DocTimeStamp") && value.entries.has("ByteRange");
    const entries = new Map<string, PdfValue>();
    for (const [key, item] of value.entries)
      entries.set(key, signature && key === "Contents" ? item : await this.value(item, num, gen));
    return { kind: "dict", entries };
  }

  // A stream's data: a /Crypt filter of its own names the method (and is
  // dropped from the written dictionary); unencrypted metadata stays as it is.
  async stream(object: PdfObject, dict: PdfDict): Promise<{ dict: PdfDict; data: Bytes }> {
    const data = object.stream as Bytes;
    const type = entryOf(dict, "Type", "name")?.name;
    if (type === "Metadata" && !this.handler.security.encryptMetadata) return { dict, data };
    const own = ownCryptFilter(dict);
    if (own) {
      const method = this.handler.filters.get(own.name);
      if (!method) throw damaged(`a stream names the crypt filter ${own.name}, which /CF does not define`);
      return { dict: own.dict, data: await this.bytes(method, object.num, object.gen, data) };
    }
    return { dict, data: await this.bytes(this.handler.streams, object.num, object.gen, data) };
  }
}

// A /Crypt entry first in the stream's /Filter: its filter name (from its
// /DecodeParms, else Identity) and the dictionary without it.
function ownCryptFilter(dict: PdfDict): { name: string; dict: PdfDict } | null {
  const filter = dict.entries.get("Filter");
  const filters = filter?.kind === "array" ? filter.items : filter ? [filter] : [];
  if (filters[0]?.kind !== "name" || filters[0].name !== "Crypt") return null;
  const parmsValue = dict.entries.get("DecodeParms");
  const parmsList = parmsValue?.kind === "array" ? parmsValue.items : parmsValue ? [parmsValue] : [];
  const first = parmsList[0];
  const name = first?.kind === "dict" ? (entryOf(first, "Name", "name")?.name ?? "Identity") : "Identity";
  const entries = new Map(dict.entries);
  const restFilters = filters.slice(1);
  const restParms = parmsList.slice(1);
  if (restFilters.length === 0) entries.delete("Filter");
  else entries.set("Filter", { kind: "array", items: restFilters });
  if (restParms.length === 0) entries.delete("DecodeParms");
  else entries.set("DecodeParms", { kind: "array", items: restParms });
  return { name, dict: { kind: "dict", entries } };
}

const OBJECT_STREAMS_HELD = "the file's object streams";
const DECRYPTED_HELD = "the decrypted copy of the file";

async function decryptFile(
  file: ReturnType<typeof readPdfFile>,
  handler: Handler,
  fileKey: Bytes,
  limits: Partial<ReadLimits>,
): Promise<Bytes> {
  const decryptor = new Decryptor(handler, fileKey);
  const work = file.scanner.budget;
  const inflateBudget = { left: limits.maxInflatedBytes ?? DEFAULT_READ_LIMITS.maxInflatedBytes };
  for (const stream of file.objectStreams) {
    const { data } = await decryptor.stream(stream, stream.value as PdfDict);
    const inflated = decodeObjectStreamData(stream, data, inflateBudget, work);
    work.hold(inflated.length, OBJECT_STREAMS_HELD);
    file.scanner.expandObjectStream(stream, inflated);
    work.release(inflated.length);
  }
  const written: WrittenObject[] = [];
  const total = file.objects.size;
  for (const object of file.objects.values()) {
    work.step();
    work.setProgress("decrypting", written.length / total);
    // The linearization hints describe the old file's layout, not this one.
    if (object.num === handler.encryptRef || (object.value.kind === "dict" && object.value.entries.has("Linearized")))
      continue;
    if (object.compressed) {
      written.push(object);
      continue;
    }
    const value = await decryptor.value(object.value, object.num, object.gen);
    if (object.stream && value.kind === "dict") {
      const { dict, data } = await decryptor.stream(object, value);
      work.hold(data.length, DECRYPTED_HELD);
      work.step(data.length >> 6);
      written.push({ num: object.num, gen: object.gen, value: dict, stream: data });
    } else {
      written.push({ num: object.num, gen: object.gen, value });
    }
  }
  const trailer = new Map<string, PdfValue>();
  for (const key of ["Root", "Info", "ID"]) {
    const value = file.trailer.entries.get(key);
    if (value) trailer.set(key, value);
  }
  if (!trailer.has("Root")) throw new PdfReadError("The file has no document catalog (/Root)");
  const out = writePdfFile(file.version, written, trailer);
  // The writer held its pieces and the joined bytes at once.
  work.hold(2 * out.length, DECRYPTED_HELD);
  return out;
}

/**
 * Reads the protected file `bytes`; null when its trailer names no
 * /Encrypt dictionary (the file is not encrypted). Throws a
 * PdfDecryptionError when the /Encrypt dictionary is damaged or uses a
 * handler or method other than the standard ones, and a PdfReadError when
 * the file passes one of `limits` or the read's one budget of memory and
 * time (`options`: its limits, clock and progress report), which the read
 * and every unlock share; the time spent between them is not counted.
 */
export function openEncryptedPdf(
  bytes: Bytes,
  limits: Partial<ReadLimits> = DEFAULT_READ_LIMITS,
  options: BudgetOptions = {},
): EncryptedPdf | null {
  const file = readPdfFile(bytes, limits, new ReadBudget(bytes.length, options));
  const reference = file.trailer.entries.get("Encrypt");
  if (!reference) return null;
  const handler = readHandler(file, reference);
  let used = false;
  return {
    revision: handler.security.revision,
    permissions: handler.security.permissions | 0,
    async unlock(password: string) {
      const fileKey = await fileKeyForPassword(handler.security, password);
      if (!fileKey) return null;
      // Object streams are expanded into the file's objects once: a second
      // unlock reads the file again, within a budget of its own.
      const source = used ? readPdfFile(bytes, limits, new ReadBudget(bytes.length, options)) : file;
      used = true;
      const work = source.scanner.budget;
      work.start();
      try {
        return await decryptFile(source, handler, fileKey, limits);
      } finally {
        work.stop();
      }
    },
  };
}

/** True when `bytes` hold a file whose trailer names an /Encrypt dictionary. */
export function isEncryptedPdf(bytes: Bytes, limits: Partial<ReadLimits> = DEFAULT_READ_LIMITS): boolean {
  try {
    return readPdfFile(bytes, limits).trailer.entries.has("Encrypt");
  } catch {
    return false;
  }
}
