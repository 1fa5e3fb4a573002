// The operator words that close an operation, and a lookup from a word's
// characters (in a string or an array of character codes) to its operator
// code that needs no string: the tokenizer recognises operators while it
// scans, so parsing never compares text.

/** The operator words of ISO 32000-1 Annex A that close an operation. */
export const CONTENT_STREAM_OPERATOR_LIST: readonly string[] = [
  "b",
  "B",
  "b*",
  "B*",
  "BDC",
  "BMC",
  "BI",
  "BT",
  "BX",
  "c",
  "cm",
  "cs",
  "CS",
  "d",
  "d0",
  "d1",
  "Do",
  "DP",
  "EI",
  "EMC",
  "ET",
  "EX",
  "f",
  "F",
  "f*",
  "g",
  "G",
  "gs",
  "h",
  "i",
  "ID",
  "j",
  "J",
  "k",
  "K",
  "l",
  "m",
  "M",
  "MP",
  "n",
  "q",
  "Q",
  "re",
  "rg",
  "RG",
  "ri",
  "s",
  "S",
  "sc",
  "scn",
  "SC",
  "SCN",
  "sh",
  "Tc",
  "Td",
  "TD",
  "Tf",
  "Tj",
  "TJ",
  "TL",
  "Tm",
  "Tr",
  "Ts",
  "Tw",
  "Tz",
  "T*",
  "v",
  "w",
  "W",
  "W*",
  "y",
  "'",
  '"',
];

/** Code 0 is "not an operator"; operator n (from 1) is `CONTENT_STREAM_OPERATOR_LIST[n - 1]`. */
export const NOT_AN_OPERATOR = 0;

const BYTE_VALUES = 256;
const ONE_CHAR = new Uint8Array(BYTE_VALUES);
const TWO_CHARS = new Uint8Array(BYTE_VALUES * BYTE_VALUES);
const THREE_CHARS = new Map<number, number>();

CONTENT_STREAM_OPERATOR_LIST.forEach((word, index) => {
  const code = index + 1;
  const [a, b, c] = [word.charCodeAt(0), word.charCodeAt(1), word.charCodeAt(2)];
  if (word.length === 1) ONE_CHAR[a] = code;
  else if (word.length === 2) TWO_CHARS[a * BYTE_VALUES + b] = code;
  else THREE_CHARS.set((a * BYTE_VALUES + b) * BYTE_VALUES + c, code);
});

const LONGEST_OPERATOR = 3;

/** The operator code of `source.slice(start, end)`, or `NOT_AN_OPERATOR`. */
export function operatorCodeAt(source: string, start: number, end: number): number {
  const length = end - start;
  if (length < 1 || length > LONGEST_OPERATOR) return NOT_AN_OPERATOR;
  const a = source.charCodeAt(start);
  if (a >= BYTE_VALUES) return NOT_AN_OPERATOR;
  if (length === 1) return ONE_CHAR[a];
  const b = source.charCodeAt(start + 1);
  if (b >= BYTE_VALUES) return NOT_AN_OPERATOR;
  if (length === 2) return TWO_CHARS[a * BYTE_VALUES + b];
  const c = source.charCodeAt(start + 2);
  if (c >= BYTE_VALUES) return NOT_AN_OPERATOR;
  return THREE_CHARS.get((a * BYTE_VALUES + b) * BYTE_VALUES + c) ?? NOT_AN_OPERATOR;
}

/** The operator code of the character codes `codes[start, end)`, or `NOT_AN_OPERATOR`. */
export function operatorCodeIn(codes: Uint8Array | Uint16Array, start: number, end: number): number {
  const length = end - start;
  if (length < 1 || length > LONGEST_OPERATOR) return NOT_AN_OPERATOR;
  const a = codes[start];
  if (a >= BYTE_VALUES) return NOT_AN_OPERATOR;
  if (length === 1) return ONE_CHAR[a];
  const b = codes[start + 1];
  if (b >= BYTE_VALUES) return NOT_AN_OPERATOR;
  if (length === 2) return TWO_CHARS[a * BYTE_VALUES + b];
  const c = codes[start + 2];
  if (c >= BYTE_VALUES) return NOT_AN_OPERATOR;
  return THREE_CHARS.get((a * BYTE_VALUES + b) * BYTE_VALUES + c) ?? NOT_AN_OPERATOR;
}

/** The word of an operator code from `operatorCodeAt`. */
export function operatorWord(code: number): string {
  return CONTENT_STREAM_OPERATOR_LIST[code - 1];
}
