// The codec of any font with a /ToUnicode CMap: codes are read through the
// CMap, longest code length first; Type0 Identity-H fonts with an embedded
// TrueType program can also encode characters they were never used for.

import { latin1BytesToString } from "../syntax/latin1";
import { PDFStream, type PDFDict } from "../streams/pdf-library";
import { decodePdfStreamBytes } from "../streams/stream-filters";
import { lookupDescendantFont, lookupEntry, lookupNameText, readFontEncoding } from "./font-entries";
import {
  type FontTextCodec,
  type FontTextSegment,
  isPredominantlyRightToLeft,
  quoteCharacter,
  reverseRightToLeftOrder,
} from "./font-text-codec";
import { type CodeWidthLookup, readCidWidths, readCodeWidths } from "./font-widths";
import { MAX_TO_UNICODE_BYTES } from "./font-limits";
import { bytesToHex } from "./hex-text";
import { type AddedMapping, IdentityHExtension, type MappingNeed } from "./identity-h-extension";
import { type ParsedToUnicodeCMap, parseToUnicodeCMap } from "./to-unicode-cmap";

interface CodeStep {
  text: string;
  length: number;
}

/** The code at `offset`: the longest mapped code length, else one byte read as Latin-1. */
function readCode(cmap: ParsedToUnicodeCMap, bytes: Uint8Array, offset: number): CodeStep {
  for (const length of cmap.codeByteLengths) {
    if (offset + length > bytes.length) continue;
    const text = cmap.charMap.get(bytesToHex(bytes.subarray(offset, offset + length)));
    if (text !== undefined) return { text, length };
  }
  return { text: String.fromCharCode(bytes[offset]), length: 1 };
}

class ToUnicodeCodec implements FontTextCodec {
  readonly rtlLogicalOrder: boolean;

  constructor(
    private readonly cmap: ParsedToUnicodeCMap,
    private readonly widthOf: CodeWidthLookup,
    private readonly extension: IdentityHExtension | undefined,
  ) {
    this.rtlLogicalOrder = extension !== undefined;
  }

  decodeBytes(bytes: Uint8Array): string {
    let text = "";
    for (let offset = 0; offset < bytes.length;) {
      const step = readCode(this.cmap, bytes, offset);
      text += step.text;
      offset += step.length;
    }
    return text;
  }

  segmentBytes(bytes: Uint8Array): FontTextSegment[] {
    const segments: FontTextSegment[] = [];
    for (let offset = 0; offset < bytes.length;) {
      const step = readCode(this.cmap, bytes, offset);
      const code = bytes.slice(offset, offset + step.length);
      segments.push({ text: step.text, bytes: code, advanceWidth: this.widthOf(code) });
      offset += step.length;
    }
    return segments;
  }

  private logicalToVisual(text: string): string {
    return this.extension && isPredominantlyRightToLeft(text) ? reverseRightToLeftOrder(text) : text;
  }

  /** The need of each code point in order, stopping after the first that has no bytes. */
  private inspectText(text: string): { needs: MappingNeed[]; failed?: { character: string; need: MappingNeed } } {
    const needs: MappingNeed[] = [];
    const pendingByCode = new Map<string, string>();
    const pendingByCharacter = new Map<string, Uint8Array>();
    for (const character of this.logicalToVisual(text)) {
      const known = this.cmap.reverseMap.get(character) ?? pendingByCharacter.get(character);
      const need: MappingNeed = known
        ? { bytes: known }
        : (this.extension?.inspect(character, pendingByCode) ?? {
            reason: `character ${quoteCharacter(character)} is not present in the current font map`,
          });
      if (!need.bytes) return { needs, failed: { character, need } };
      if (need.added) {
        pendingByCode.set(need.added.code, character);
        pendingByCharacter.set(character, need.bytes);
      }
      needs.push(need);
    }
    return { needs };
  }

  encodeText(text: string): Uint8Array | undefined {
    const { needs, failed } = this.inspectText(text);
    if (failed) return undefined;
    const added: AddedMapping[] = needs.flatMap((need) => (need.added ? [need.added] : []));
    this.extension?.commit(added);
    const total = needs.reduce((sum, need) => sum + (need.bytes?.length ?? 0), 0);
    const bytes = new Uint8Array(total);
    let offset = 0;
    for (const need of needs) {
      bytes.set(need.bytes as Uint8Array, offset);
      offset += (need.bytes as Uint8Array).length;
    }
    return bytes;
  }

  explainEncodingFailure(text: string): string | undefined {
    const { failed } = this.inspectText(text);
    if (!failed) return undefined;
    const quoted = quoteCharacter(failed.character);
    return failed.need.reason ?? `character ${quoted} could not be encoded by the active font`;
  }
}

/**
 * The codec of a font's /ToUnicode CMap; undefined when the font has no
 * /ToUnicode stream or the CMap maps nothing. A Type0 font with the
 * Identity-H encoding can take new characters through its embedded program
 * (see IdentityHExtension); its text is then in logical order
 * (`rtlLogicalOrder`). Fails when the CMap or the /W array cannot be read
 * within their bounds, or the stream cannot be decoded.
 */
export function buildToUnicodeFontCodec(font: PDFDict): FontTextCodec | undefined {
  const toUnicode = lookupEntry(font, "ToUnicode");
  if (!(toUnicode instanceof PDFStream)) return undefined;
  const source = decodePdfStreamBytes(toUnicode, { maxDecodedBytes: MAX_TO_UNICODE_BYTES });
  const cmap = parseToUnicodeCMap(latin1BytesToString(source));
  if (!cmap) return undefined;
  const subtype = lookupNameText(font, "Subtype");
  const encodingName = readFontEncoding(font).name;
  const descendant = subtype === "Type0" ? lookupDescendantFont(font) : undefined;
  const cidWidths = descendant ? readCidWidths(descendant) : undefined;
  const extension =
    subtype === "Type0" && encodingName === "Identity-H"
      ? new IdentityHExtension({ font, descendant, cidWidths }, cmap)
      : undefined;
  return new ToUnicodeCodec(cmap, readCodeWidths(font, subtype, encodingName, cidWidths), extension);
}
