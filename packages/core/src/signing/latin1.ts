// Bytes as Latin-1 text and back: one char per byte, so offsets in the text
// are offsets in the file. The content-stream codec of the engines serves
// here too: the signing code writes only ASCII (the byte range, the
// hexadecimal signature), so its masking of a character to 8 bits never
// changes a byte it writes.

export { latin1BytesToString as latin1Text, latin1StringToBytes as latin1Bytes } from "../zez-aduz/syntax/latin1";

/** Lower-case hexadecimal digits of the bytes. */
export function hexOf(bytes: Uint8Array): string {
  let hex = "";
  for (const byte of bytes) hex += byte.toString(16).padStart(2, "0");
  return hex;
}
