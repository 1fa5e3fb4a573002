// New characters for a Type0 Identity-H font: the glyph of a character is
// found in the embedded TrueType program (CID = glyph id through an
// Identity /CIDToGIDMap), and the font's /ToUnicode, /W and /CIDSet are
// extended so that viewers and text extractors read the new codes.

import { PDFName, PDFStream, type PDFDict } from "../streams/pdf-library";
import { buildCidWidthArray, updateCidSet } from "./cid-widths";
import { lookupDict, lookupEntry, lookupNameText } from "./font-entries";
import { MAX_TWO_BYTE_CID } from "./font-limits";
import { type EmbeddedFontProgram, type OpenedFontProgram, openEmbeddedFontProgram } from "./font-program";
import { quoteCharacter } from "./font-text-codec";
import type { CidWidths } from "./font-widths";
import { hexToBytes, numberToHex } from "./hex-text";
import { buildToUnicodeCMapSource, type ParsedToUnicodeCMap } from "./to-unicode-cmap";

const MIN_EXTENSION_CODE_BYTES = 2;
const THOUSANDTHS_PER_EM = 1000;

/** What encoding one character needs: its code's bytes, or the reason it has none. */
export type MappingNeed =
  | { bytes: Uint8Array; reason?: undefined; added?: AddedMapping }
  | { bytes?: undefined; reason: string | undefined; added?: undefined };

/** A mapping the font does not hold yet. */
export interface AddedMapping {
  character: string;
  code: string;
  cid: number;
  glyph: { advanceWidth: number };
}

/** The parts of a Type0 font that extension touches. */
export interface IdentityHFontParts {
  font: PDFDict;
  descendant: PDFDict | undefined;
  cidWidths: CidWidths | undefined;
}

/**
 * Inspects and adds character mappings of one Identity-H font. The program
 * is opened on the first character that needs it; a failure to open is kept
 * as text for the reason sentences and never thrown.
 */
export class IdentityHExtension {
  private opened: OpenedFontProgram | undefined;

  constructor(
    private readonly parts: IdentityHFontParts,
    private readonly cmap: ParsedToUnicodeCMap,
  ) {}

  /** The program, when the descendant has an Identity /CIDToGIDMap and a /FontFile2. */
  private program(): OpenedFontProgram | undefined {
    if (this.opened) return this.opened;
    const { descendant } = this.parts;
    if (!descendant || lookupNameText(descendant, "CIDToGIDMap") !== "Identity") return undefined;
    const descriptor = lookupDict(descendant, "FontDescriptor");
    const fontFile = descriptor ? lookupEntry(descriptor, "FontFile2") : undefined;
    if (!(fontFile instanceof PDFStream)) return undefined;
    this.opened = openEmbeddedFontProgram(fontFile);
    return this.opened;
  }

  private codeByteLength(): number {
    return Math.max(MIN_EXTENSION_CODE_BYTES, ...this.cmap.codeByteLengths);
  }

  /**
   * What `character` needs, given the mappings `pending` (code to character)
   * that the same text adds before it.
   */
  inspect(character: string, pending: ReadonlyMap<string, string>): MappingNeed {
    const opened = this.program();
    if (!opened?.program) {
      const reason =
        opened?.failure === undefined
          ? `character ${quoteCharacter(character)} is not present in the current font map`
          : `the embedded font program could not be inspected (${opened.failure})`;
      return { reason };
    }
    return this.inspectInProgram(character, opened.program, pending);
  }

  private inspectInProgram(
    character: string,
    program: EmbeddedFontProgram,
    pending: ReadonlyMap<string, string>,
  ): MappingNeed {
    const quoted = quoteCharacter(character);
    let glyph;
    try {
      glyph = program.glyphForCodePoint(character.codePointAt(0) as number);
    } catch (error) {
      const failure = error instanceof Error ? error.message : String(error);
      return { reason: `the embedded font program could not map ${quoted} (${failure})` };
    }
    if (!glyph || glyph.id === 0) return { reason: `glyph for ${quoted} is not present in the embedded font program` };
    if (glyph.id > MAX_TWO_BYTE_CID) {
      return { reason: `glyph for ${quoted} uses CID ${glyph.id}, which exceeds the supported 16-bit range` };
    }
    const code = numberToHex(glyph.id, this.codeByteLength() * 2);
    const mapped = pending.get(code) ?? this.cmap.charMap.get(code);
    if (mapped !== undefined && mapped !== character) {
      return { reason: `CID ${glyph.id} is already mapped to ${quoteCharacter(mapped)} in the current ToUnicode map` };
    }
    const advanceWidth = (glyph.advanceWidth * THOUSANDTHS_PER_EM) / program.unitsPerEm;
    return { bytes: hexToBytes(code), added: { character, code, cid: glyph.id, glyph: { advanceWidth } } };
  }

  /**
   * Enters the mappings in both maps and in the font: a new /ToUnicode
   * stream when the code map changed, /W widths for glyphs it lacks, and the
   * glyphs' /CIDSet bits.
   */
  commit(mappings: readonly AddedMapping[]): void {
    if (mappings.length === 0) return;
    const { font, descendant, cidWidths } = this.parts;
    const { context } = font;
    let codesChanged = false;
    let widthsChanged = false;
    const lengths = new Set(this.cmap.codeByteLengths);
    for (const mapping of mappings) {
      if (this.cmap.charMap.get(mapping.code) !== mapping.character) codesChanged = true;
      this.cmap.charMap.set(mapping.code, mapping.character);
      this.cmap.reverseMap.set(mapping.character, hexToBytes(mapping.code));
      lengths.add(mapping.code.length / 2);
      if (cidWidths && !cidWidths.widthMap.has(mapping.cid)) {
        cidWidths.widthMap.set(mapping.cid, mapping.glyph.advanceWidth);
        widthsChanged = true;
      }
    }
    this.cmap.codeByteLengths = [...lengths].sort((a, b) => b - a);
    if (codesChanged) {
      const source = buildToUnicodeCMapSource(this.cmap);
      font.set(PDFName.of("ToUnicode"), context.register(context.flateStream(source)));
    }
    if (!descendant) return;
    if (widthsChanged && cidWidths) descendant.set(PDFName.of("W"), buildCidWidthArray(cidWidths.widthMap, context));
    const descriptor = lookupDict(descendant, "FontDescriptor");
    if (descriptor) for (const mapping of mappings) updateCidSet(descriptor, mapping.cid);
  }
}
