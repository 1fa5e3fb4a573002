// Text of a signature dictionary: PDF dates and text strings written so
// that any name, reason or location reads back as typed.

const two = (value: number) => String(value).padStart(2, "0");

/**
 * The PDF date of `date` in local time: "D:YYYYMMDDHHmmSS" followed by the
 * offset from UTC as "+HH'mm'" (zero or ahead of UTC) or "-HH'mm'".
 */
export function formatPdfDate(date: Date): string {
  const offset = -date.getTimezoneOffset();
  const sign = offset >= 0 ? "+" : "-";
  const magnitude = Math.abs(offset);
  return (
    `D:${String(date.getFullYear()).padStart(4, "0")}${two(date.getMonth() + 1)}${two(date.getDate())}` +
    `${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}` +
    `${sign}${two(Math.floor(magnitude / 60))}'${two(magnitude % 60)}'`
  );
}

const BACKSLASH = 0x5c;
const OPEN_PAREN = 0x28;
const CLOSE_PAREN = 0x29;
const CARRIAGE_RETURN = 0x0d;
const LINE_FEED = 0x0a;
const MAX_ASCII = 0x7e;
const MIN_PRINTABLE = 0x20;

// Bytes as one char per byte, escaped for a literal string: the delimiters
// and the backslash get a backslash; CR and LF become \r and \n, since a
// reader turns a bare end-of-line inside a literal string into one LF.
function escapeBytes(bytes: ArrayLike<number>): string {
  let out = "";
  for (let i = 0; i < bytes.length; i += 1) {
    const byte = bytes[i];
    if (byte === BACKSLASH || byte === OPEN_PAREN || byte === CLOSE_PAREN) out += `\\${String.fromCharCode(byte)}`;
    else if (byte === CARRIAGE_RETURN) out += "\\r";
    else if (byte === LINE_FEED) out += "\\n";
    else out += String.fromCharCode(byte);
  }
  return out;
}

function isPlainAscii(text: string): boolean {
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code > MAX_ASCII || (code < MIN_PRINTABLE && code !== CARRIAGE_RETURN && code !== LINE_FEED)) return false;
  }
  return true;
}

/** UTF-16BE bytes of `text` behind the byte order mark FE FF. */
export function utf16beBytes(text: string): Uint8Array {
  const bytes = new Uint8Array(2 + text.length * 2);
  bytes[0] = 0xfe;
  bytes[1] = 0xff;
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    bytes[2 + i * 2] = unit >> 8;
    bytes[3 + i * 2] = unit & 0xff;
  }
  return bytes;
}

/**
 * The body of a literal text string (what stands between its parentheses)
 * for `text`: printable ASCII as it is, anything else as UTF-16BE; both
 * escaped, so "approve :)" or "C:\new" cannot end the string early.
 */
export function literalTextBody(text: string): string {
  if (isPlainAscii(text)) return escapeBytes(Array.from(text, (char) => char.charCodeAt(0)));
  return escapeBytes(utf16beBytes(text));
}
