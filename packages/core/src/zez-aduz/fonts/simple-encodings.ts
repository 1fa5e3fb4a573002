// Single-byte encoding tables of simple fonts: a decode table of 256
// characters and a reverse map from a character to its first code. Each
// table is built once and shared for the life of the worker; callers copy
// before applying a font's /Differences.

import { Encodings } from "@pdf-lib/standard-fonts";

export interface SingleByteEncodingTable {
  /** The character of each code 0-255. */
  decode: readonly string[];
  /** A character to the first code that shows it. */
  reverse: ReadonlyMap<string, number>;
}

const CODE_COUNT = 256;
const FIRST_PRINTABLE_ASCII = 32;
const LAST_PRINTABLE_ASCII = 126;
const FIRST_MAC_ROMAN_HIGH_CODE = 0x80;

// Mac OS Roman, codes 0x80-0xFF (0x00-0x7F are ASCII); 0xDB is the euro
// sign and 0xF0 the Apple logo in the private use area, as in Mac OS 8.5+.
const MAC_ROMAN_HIGH_HALF = [
  0x00c4, 0x00c5, 0x00c7, 0x00c9, 0x00d1, 0x00d6, 0x00dc, 0x00e1, 0x00e0, 0x00e2, 0x00e4, 0x00e3, 0x00e5, 0x00e7,
  0x00e9, 0x00e8, 0x00ea, 0x00eb, 0x00ed, 0x00ec, 0x00ee, 0x00ef, 0x00f1, 0x00f3, 0x00f2, 0x00f4, 0x00f6, 0x00f5,
  0x00fa, 0x00f9, 0x00fb, 0x00fc, 0x2020, 0x00b0, 0x00a2, 0x00a3, 0x00a7, 0x2022, 0x00b6, 0x00df, 0x00ae, 0x00a9,
  0x2122, 0x00b4, 0x00a8, 0x2260, 0x00c6, 0x00d8, 0x221e, 0x00b1, 0x2264, 0x2265, 0x00a5, 0x00b5, 0x2202, 0x2211,
  0x220f, 0x03c0, 0x222b, 0x00aa, 0x00ba, 0x03a9, 0x00e6, 0x00f8, 0x00bf, 0x00a1, 0x00ac, 0x221a, 0x0192, 0x2248,
  0x2206, 0x00ab, 0x00bb, 0x2026, 0x00a0, 0x00c0, 0x00c3, 0x00d5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201c, 0x201d,
  0x2018, 0x2019, 0x00f7, 0x25ca, 0x00ff, 0x0178, 0x2044, 0x20ac, 0x2039, 0x203a, 0xfb01, 0xfb02, 0x2021, 0x00b7,
  0x201a, 0x201e, 0x2030, 0x00c2, 0x00ca, 0x00c1, 0x00cb, 0x00c8, 0x00cd, 0x00ce, 0x00cf, 0x00cc, 0x00d3, 0x00d4,
  0xf8ff, 0x00d2, 0x00da, 0x00db, 0x00d9, 0x0131, 0x02c6, 0x02dc, 0x00af, 0x02d8, 0x02d9, 0x02da, 0x00b8, 0x02dd,
  0x02db, 0x02c7,
];

function identityDecodeTable(): string[] {
  return Array.from({ length: CODE_COUNT }, (_, code) => String.fromCharCode(code));
}

function buildWinAnsi(): SingleByteEncodingTable {
  const decode = identityDecodeTable();
  const reverse = new Map<string, number>();
  const winAnsi = Encodings.WinAnsi;
  for (const codePoint of winAnsi.supportedCodePoints) {
    const { code } = winAnsi.encodeUnicodeCodePoint(codePoint);
    const character = String.fromCodePoint(codePoint);
    decode[code] = character;
    if (!reverse.has(character)) reverse.set(character, code);
  }
  return { decode, reverse };
}

function buildMacRoman(): SingleByteEncodingTable {
  const decode = identityDecodeTable();
  MAC_ROMAN_HIGH_HALF.forEach((codePoint, index) => {
    decode[FIRST_MAC_ROMAN_HIGH_CODE + index] = String.fromCodePoint(codePoint);
  });
  const reverse = new Map<string, number>();
  decode.forEach((character, code) => {
    if (!reverse.has(character)) reverse.set(character, code);
  });
  return { decode, reverse };
}

function buildStandard(): SingleByteEncodingTable {
  const decode = identityDecodeTable();
  const reverse = new Map<string, number>();
  for (let code = FIRST_PRINTABLE_ASCII; code <= LAST_PRINTABLE_ASCII; code += 1) reverse.set(decode[code], code);
  return { decode, reverse };
}

const BUILDERS: Readonly<Record<string, () => SingleByteEncodingTable>> = {
  WinAnsiEncoding: buildWinAnsi,
  MacRomanEncoding: buildMacRoman,
  StandardEncoding: buildStandard,
};

const tables = new Map<string, SingleByteEncodingTable>();

/** The table of WinAnsiEncoding, MacRomanEncoding or StandardEncoding; undefined for any other name. */
export function getSingleByteEncodingTable(encodingName: string): SingleByteEncodingTable | undefined {
  const cached = tables.get(encodingName);
  if (cached) return cached;
  const build = Object.hasOwn(BUILDERS, encodingName) ? BUILDERS[encodingName] : undefined;
  if (!build) return undefined;
  const table = build();
  tables.set(encodingName, table);
  return table;
}
