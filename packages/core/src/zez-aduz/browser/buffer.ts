// A global byte-buffer object of the server-side kind, for the webview. The
// JPEG codec the optimizer uses hands its output through `Buffer.from` and
// allocates through `Buffer.alloc`; a worker has neither, so the bundle
// installs this small stand-in before any step runs. It covers exactly what
// the codec calls.

import { PdfEngineError } from "../contracts/engine-error";

export const UNSUPPORTED_ENCODING_MESSAGE = "Unsupported Buffer.toString encoding in browser optimize shim: ";
export const BASE64_UNAVAILABLE_MESSAGE = "Base64 decoding is unavailable in this browser optimize environment.";

const BASE64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const BASE64_PAD = "=";
const BINARY_CHUNK = 0x8000;

/** The scope the facility reads its helpers from and installs itself on. */
export interface BufferScope {
  Buffer?: unknown;
  atob?: (data: string) => string;
  btoa?: (data: string) => string;
}

/** A byte array whose `toString` speaks the encodings the codec asks for. */
export type ShimBuffer = Uint8Array & { toString(encoding?: string): string };

export interface BufferFacility {
  from(value: string | ArrayBuffer | ArrayLike<number>, encoding?: string): ShimBuffer;
  alloc(size: number): ShimBuffer;
}

function binaryString(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let offset = 0; offset < bytes.length; offset += BINARY_CHUNK) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(offset, offset + BINARY_CHUNK) as unknown as number[]));
  }
  return parts.join("");
}

/** Standard-alphabet base64 with "=" padding, for scopes without `btoa`. */
export function encodeBase64Plain(bytes: Uint8Array): string {
  let text = "";
  for (let index = 0; index < bytes.length; index += 3) {
    const [a, b = 0, c = 0] = [bytes[index], bytes[index + 1], bytes[index + 2]];
    const triple = (a << 16) | (b << 8) | c;
    text += BASE64_ALPHABET[(triple >> 18) & 63] + BASE64_ALPHABET[(triple >> 12) & 63];
    text += index + 1 < bytes.length ? BASE64_ALPHABET[(triple >> 6) & 63] : BASE64_PAD;
    text += index + 2 < bytes.length ? BASE64_ALPHABET[triple & 63] : BASE64_PAD;
  }
  return text;
}

/** The facility, reading `atob` and `btoa` from `scope` when it is used. */
export function createBufferFacility(scope: BufferScope): BufferFacility {
  const wrap = (bytes: Uint8Array): ShimBuffer => {
    const buffer = bytes as ShimBuffer;
    Object.defineProperty(buffer, "toString", {
      value: (encoding = "utf8") => {
        if (encoding === "base64") {
          return typeof scope.btoa === "function" ? scope.btoa(binaryString(buffer)) : encodeBase64Plain(buffer);
        }
        if (encoding === "utf8" || encoding === "utf-8") return new TextDecoder().decode(buffer);
        throw new PdfEngineError(`${UNSUPPORTED_ENCODING_MESSAGE}${encoding}`);
      },
    });
    return buffer;
  };
  const fromBase64 = (text: string): Uint8Array => {
    if (typeof scope.atob !== "function") throw new PdfEngineError(BASE64_UNAVAILABLE_MESSAGE);
    const binary = scope.atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
    return bytes;
  };
  return {
    from(value, encoding) {
      if (typeof value === "string") {
        return wrap(encoding === "base64" ? fromBase64(value) : new TextEncoder().encode(value));
      }
      if (value instanceof ArrayBuffer) return wrap(new Uint8Array(value.slice(0)));
      return wrap(Uint8Array.from(value));
    },
    alloc(size) {
      return wrap(new Uint8Array(size));
    },
  };
}

/**
 * Installs the facility as `scope.Buffer` unless the scope already has one
 * (Node's own, or an earlier install); answers the buffer in force.
 */
export function installBrowserBufferFacility(scope: BufferScope = globalThis as BufferScope): unknown {
  if (scope.Buffer === undefined) scope.Buffer = createBufferFacility(scope);
  return scope.Buffer;
}
