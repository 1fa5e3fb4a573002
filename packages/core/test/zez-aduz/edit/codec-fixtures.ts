// A stand-in font codec for the show-rewrite tests: one byte per code read
// as Latin-1, widths from a table, encoding refused above U+00FF.

import type { FontTextCodec } from "../../../src/zez-aduz/fonts/font-text-codec";
import { latin1BytesToString } from "../../../src/zez-aduz/syntax/latin1";
import { parseContentStreamOperations, type ContentStreamOperation } from "../../../src/zez-aduz/operations/operations";

export function widthTableCodec(
  widths: Record<string, number>,
  options: { rtlLogicalOrder?: boolean } = {},
): FontTextCodec {
  return {
    decodeBytes: (bytes) => latin1BytesToString(bytes),
    segmentBytes: (bytes) =>
      Array.from(bytes, (byte) => {
        const text = String.fromCharCode(byte);
        return { text, bytes: Uint8Array.of(byte), advanceWidth: widths[text] };
      }),
    /* eslint-disable no-control-regex */
    encodeText: (text) =>
      /^[\u0000-\u00ff]*$/u.test(text) ? Uint8Array.from(text, (character) => character.charCodeAt(0)) : undefined,
    /* eslint-enable no-control-regex */
    explainEncodingFailure: (text) => {
      const bad = Array.from(text).find((character) => character.charCodeAt(0) > 0xff);
      return bad ? `character "${bad}" is not present in the test font` : undefined;
    },
    ...options,
  };
}

/** The one operation of a source (and the source itself). */
export function singleOperation(source: string): { source: string; operation: ContentStreamOperation } {
  const operations = parseContentStreamOperations(source);
  return { source, operation: operations[operations.length - 1] };
}
