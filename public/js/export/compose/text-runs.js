// Splitting a line of text into runs that one face each can draw, in the
// order the editor shows them: every character takes the first face of its
// candidates that has it (punctuation, digits, spaces and marks stay in the
// face of the character before them when that face has them), the line's
// bidirectional levels split the runs further, and the runs are put in
// visual order. Pure: faces are looked up through a function.

import { isBidiControl, mirroredCharacter, paragraphLevel, reorderByLevels, resolveLevels } from "./bidi.js";

// Characters that belong to the text around them rather than to a script.
const SHARED = /[\p{Script=Common}\p{Script=Inherited}]/u;
const IGNORABLE = /\p{Default_Ignorable_Code_Point}/u;
const WHITE_SPACE = /\s/u;
// Scripts that the font library lays out right to left by itself: it
// reverses the glyphs of a run whose first character of a script is one of these.
const SELF_REVERSED =
  /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Samaritan}\p{Script=Mandaic}]/u;
const SCRIPTED = /[^\p{Script=Common}\p{Script=Inherited}\p{Script=Unknown}]/u;

/** What a face lookup answers for a file not fetched yet. */
export const PENDING = Symbol("pending");

/**
 * Assigns a face to each character of `characters` (one code point each).
 *
 * `candidatesOf(character)` lists the files to try; `lookup(file)` answers
 * a face ({covers(codePoint)}), null for a file that cannot be had, or
 * PENDING. Bidirectional controls get no face (they are not drawn). With
 * `everyCandidate`, characters that keep the face before them also walk
 * their own candidates, so that every file a line starting with them
 * needs is asked for.
 * Answers {faces, pending: Set of files, missing: characters no face has}.
 */
export function assignFaces(characters, { candidatesOf, lookup, everyCandidate = false }) {
  const faces = [];
  const pending = new Set();
  const missing = [];
  let previous = null;
  for (const character of characters) {
    const codePoint = character.codePointAt(0);
    if (isBidiControl(character)) {
      faces.push(null);
      continue;
    }
    const keeps = previous && (IGNORABLE.test(character) || (SHARED.test(character) && previous.covers(codePoint)));
    let own = null;
    if (!keeps || everyCandidate) {
      let waiting = false;
      for (const file of candidatesOf(character)) {
        const face = lookup(file);
        if (face === PENDING) {
          pending.add(file);
          waiting = true;
          break;
        }
        if (face?.covers(codePoint)) {
          own = face;
          break;
        }
      }
      if (!keeps && !own && !waiting) {
        if (WHITE_SPACE.test(character) || IGNORABLE.test(character)) own = previous;
        else if (!missing.includes(character)) missing.push(character);
      }
    }
    const face = keeps ? previous : own;
    faces.push(face);
    previous = face;
  }
  return { faces, pending, missing };
}

let graphemeSegmenter = null;

function graphemes(text) {
  if (typeof Intl?.Segmenter !== "function") return [...text];
  graphemeSegmenter ??= new Intl.Segmenter(undefined, { granularity: "grapheme" });
  return Array.from(graphemeSegmenter.segment(text), (part) => part.segment);
}

// The text handed to the font library for a run at `level`: the run is
// shown in reading order on an even level and reversed on an odd one; the
// library reverses runs of a right-to-left script itself (after shaping
// them in reading order), so only the other runs are reversed here, and
// brackets of reversed runs are mirrored.
function drawnText(text, level) {
  const first = text.match(SCRIPTED)?.[0];
  const reversesItself = first !== undefined && SELF_REVERSED.test(first);
  const rightToLeft = level % 2 === 1;
  if (rightToLeft === reversesItself) return text;
  const parts = graphemes(text).reverse();
  return (rightToLeft ? parts.map(mirroredCharacter) : parts).join("");
}

/**
 * The runs of one line in visual order, left to right: [{face, text}],
 * `text` as it must be handed to the face's font for drawing. `faces` is
 * the answer of `assignFaces` for the line's characters; a character
 * without a face (a bidirectional control) is left out. `direction` is
 * the paragraph's base direction ("ltr", "rtl" or "auto").
 */
export function visualRuns(characters, faces, direction = "ltr") {
  const levels = resolveLevels(characters, paragraphLevel(characters, direction));
  const runs = [];
  characters.forEach((character, index) => {
    const face = faces[index];
    if (!face) return;
    const last = runs.at(-1);
    if (last && last.face === face && last.level === levels[index]) last.text += character;
    else runs.push({ face, level: levels[index], text: character });
  });
  return reorderByLevels(runs).map(({ face, level, text }) => ({ face, text: drawnText(text, level) }));
}
