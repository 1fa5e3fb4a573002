// Bounds on what a font's own data may make the codecs do. A crafted file
// that passes one gets an error naming the bound, never a long loop.

/** The most codes one bfrange or one /W range may span (a full two-byte code space). */
export const MAX_CODES_PER_RANGE = 65_536;

/** The most code or CID assignments one CMap or one /W array may make in all. */
export const MAX_MAPPED_CODES = 262_144;

/** Character codes are one to four bytes long (ISO 32000-1 9.7.6.2). */
export const MAX_CODE_BYTES = 4;

/** The longest text one CMap entry may map a code to (ISO 32000-1 9.10.3). */
export const MAX_DESTINATION_BYTES = 512;

/** The most bytes a /ToUnicode stream may decode to (a full two-byte CMap is about 2 MiB). */
export const MAX_TO_UNICODE_BYTES = 16 * 1024 * 1024;

/** The most bytes a /CIDSet stream may decode to (65,536 CIDs take 8 KiB). */
export const MAX_CID_SET_BYTES = 1024 * 1024;

/** The most bytes an embedded font program may decode to. */
export const MAX_FONT_PROGRAM_BYTES = 64 * 1024 * 1024;

/** The highest CID a two-byte Identity code can name. */
export const MAX_TWO_BYTE_CID = 0xffff;

/** Writes a count the way the error sentences show it: 65,536. */
export function formatCount(count: number): string {
  return count.toString().replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}
