// The appearances of the document's own form fields at save, drawn so that
// every reader shows them as the editor did. pdf-lib would draw each stale
// field in the standard Helvetica and rewrite its /DA to a font that the
// form's /DR does not hold (a reader that draws from /DA then finds no
// font), give check boxes a /DA without a font, and leave /NeedAppearances
// as the rendering library's save set it. Here each text and choice field
// that needs an appearance is drawn in its own /DA font when /DR holds it
// and it encodes every character, else in the shipped face that has them
// (added to /DR under its own name, the /DA naming it); the rest of each
// /DA stays as it was; check boxes and radio buttons keep their /DA and
// appearances, with /AS and /V brought into agreement.

import { withXfaKept } from "../form-access.js";
import { objectRefLookup } from "../object-refs.js";
import { createPacer } from "../turns.js";
import { exportFontsOf } from "./export-fonts.js";
import { drawMissingButtonAppearances } from "./button-appearances.js";

const OFF = "Off";
const BUTTON_FONT_NAME = "ZaDb";
const FALLBACK_DA = "/Helv 0 Tf 0 g";
const REGENERATION_FONT_NAME = "Helv";
// The last "/Name size Tf" of a default appearance string.
const TF_PATTERN = /\/([^\s/[\]()<>{}%]+)(\s+[-+]?[\d.]+\s+Tf)/g;
const WHITE_SPACE = /\s/u;
const SUBSET_TAG = /^[A-Z]{6}\+/;
const FONT_FILES = ["FontFile", "FontFile2", "FontFile3"];
const STANDARD_TEXT_FONTS = new Set([
  "Helvetica",
  "Helvetica-Bold",
  "Helvetica-Oblique",
  "Helvetica-BoldOblique",
  "Times-Roman",
  "Times-Bold",
  "Times-Italic",
  "Times-BoldItalic",
  "Courier",
  "Courier-Bold",
  "Courier-Oblique",
  "Courier-BoldOblique",
]);
// The editor's font family nearest to a standard face, for the shipped face
// that stands in when the field's own font lacks characters.
/** @type {Array<[RegExp, string]>} */
const FAMILY_OF_STANDARD = [
  [/^Times/, "timesnewroman"],
  [/^Courier/, "courier"],
];

const decodeName = (name) => name.replace(/#([0-9a-fA-F]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
const encodeName = (name) =>
  name.replace(/[^!-~]|[#%()/<>[\]{}]/g, (character) => `#${character.charCodeAt(0).toString(16).padStart(2, "0")}`);

/** The font resource name that default appearance string `da` sets, or null. */
export function daFontName(da) {
  const matches = [...String(da ?? "").matchAll(TF_PATTERN)];
  return matches.length > 0 ? decodeName(matches[matches.length - 1][1]) : null;
}

/**
 * `da` with its font operand naming `name` and every other part (size,
 * colour, other operators) kept; a string without a font operand gets one
 * of size 0 (automatic) at its end.
 */
export function daWithFont(da, name) {
  const text = String(da ?? "");
  const matches = [...text.matchAll(TF_PATTERN)];
  if (matches.length === 0) return `${text.trim()} /${encodeName(name)} 0 Tf`.trim();
  const last = matches[matches.length - 1];
  const start = last.index;
  return `${text.slice(0, start)}/${encodeName(name)}${last[2]}${text.slice(start + last[0].length)}`;
}

function stringOf(object, PDFLib) {
  if (object instanceof PDFLib.PDFString || object instanceof PDFLib.PDFHexString) return object.decodeText();
  return undefined;
}

// The /DA a widget draws with: its own, else the nearest of its field's
// chain, else the form's.
function effectiveDa(widgetDict, acroForm, PDFLib) {
  const { PDFName, PDFDict } = PDFLib;
  const seen = new Set();
  for (let dict = widgetDict; dict instanceof PDFDict && !seen.has(dict); dict = dict.lookup(PDFName.of("Parent"))) {
    seen.add(dict);
    const own = stringOf(dict.lookup(PDFName.of("DA")), PDFLib);
    if (own !== undefined) return own;
  }
  return stringOf(acroForm.lookup(PDFName.of("DA")), PDFLib);
}

function fontResources(acroForm, PDFLib, { create = false } = {}) {
  const { PDFName, PDFDict } = PDFLib;
  let dr = acroForm.lookupMaybe(PDFName.of("DR"), PDFDict);
  if (!dr) {
    if (!create) return null;
    dr = acroForm.context.obj({});
    acroForm.set(PDFName.of("DR"), dr);
  }
  let fonts = dr.lookupMaybe(PDFName.of("Font"), PDFDict);
  if (!fonts && create) {
    fonts = acroForm.context.obj({});
    dr.set(PDFName.of("Font"), fonts);
  }
  return fonts ?? null;
}

// The standard face a /DR font is, when a reader draws it from its name
// alone with the WinAnsi encoding that pdf-lib's standard fonts encode
// with; null for anything else (an embedded or subset file, another
// encoding), whose characters cannot be proven here.
function standardFaceOf(fontDict, PDFLib) {
  const { PDFName, PDFDict } = PDFLib;
  if (!(fontDict instanceof PDFDict)) return null;
  const subtype = fontDict.lookup(PDFName.of("Subtype"));
  if (subtype !== PDFName.of("Type1") && subtype !== PDFName.of("TrueType")) return null;
  const baseFont = fontDict.lookup(PDFName.of("BaseFont"));
  const name = baseFont instanceof PDFName ? baseFont.decodeText() : "";
  if (SUBSET_TAG.test(name) || !STANDARD_TEXT_FONTS.has(name)) return null;
  const descriptor = fontDict.lookup(PDFName.of("FontDescriptor"));
  if (descriptor instanceof PDFDict && FONT_FILES.some((key) => descriptor.has(PDFName.of(key)))) return null;
  let encoding = fontDict.lookup(PDFName.of("Encoding"));
  if (encoding instanceof PDFDict) {
    if (encoding.has(PDFName.of("Differences"))) return null;
    encoding = encoding.lookup(PDFName.of("BaseEncoding"));
  }
  return encoding === PDFName.of("WinAnsiEncoding") ? name : null;
}

function familyOfStandard(name) {
  return FAMILY_OF_STANDARD.find(([pattern]) => pattern.test(name ?? ""))?.[1] ?? "helvetica";
}

/**
 * The field's own /DR font `name` as a pdf-lib font that draws under that
 * resource name, when it is a standard face that encodes every character
 * of `texts`; else null. {font, standardName} also answers the face's
 * family when it cannot encode them (standardName set, font null).
 */
function ownFont(pdfDoc, fonts, name, texts, PDFLib) {
  const entry = name ? fonts?.get(PDFLib.PDFName.of(name)) : undefined;
  if (!entry) return { font: null, standardName: null };
  const standardName = standardFaceOf(pdfDoc.context.lookup(entry), PDFLib);
  if (!standardName || !(entry instanceof PDFLib.PDFRef)) return { font: null, standardName };
  const embedder = PDFLib.StandardFontEmbedder.for(standardName);
  const encodes = texts.every((text) =>
    [...text].every((character) => embedder.encoding.canEncodeUnicodeCodePoint(character.codePointAt(0))),
  );
  if (!encodes) return { font: null, standardName };
  embedder.fontName = name;
  return { font: PDFLib.PDFFont.of(entry, pdfDoc, embedder), standardName };
}

function encodesAll(standardName, values, PDFLib) {
  const { encoding } = PDFLib.StandardFontEmbedder.for(standardName);
  return values.every((text) =>
    [...text].every((character) => encoding.canEncodeUnicodeCodePoint(character.codePointAt(0))),
  );
}

// The /DR font that a reader which draws the field itself (the form asks
// for it with /NeedAppearances) can draw `values` with: a simple standard
// face of /DR whose encoding has every character, else Helvetica added to
// /DR; null when no simple font encodes them. Never a composite (CID)
// font: such a reader cannot encode typed text into one.
function regenerationFontName(env, values) {
  const { pdfDoc, acroForm, PDFLib } = env;
  const fonts = fontResources(acroForm, PDFLib, { create: true });
  for (const [key, entry] of fonts.entries()) {
    const standardName = standardFaceOf(pdfDoc.context.lookup(entry), PDFLib);
    if (standardName && encodesAll(standardName, values, PDFLib)) return key.decodeText();
  }
  if (!encodesAll(PDFLib.StandardFonts.Helvetica, values, PDFLib)) return null;
  env.helvetica ??= pdfDoc.embedStandardFont(PDFLib.StandardFonts.Helvetica);
  return registerInResources(
    fonts,
    Object.assign(Object.create(env.helvetica), { name: REGENERATION_FONT_NAME }),
    PDFLib,
  );
}

const texts = (values) => values.filter((value) => typeof value === "string" && value !== "");

function fieldTexts(field, PDFLib) {
  if (field instanceof PDFLib.PDFTextField) return texts([field.getText()]);
  return texts([...field.getOptions(), ...field.getSelected()]);
}

// A resource name for `font` in /DR: its own, or that name with a number
// when /DR already holds another font under it.
function registerInResources(fonts, font, PDFLib) {
  let name = font.name;
  for (let index = 1; ; index++) {
    const held = fonts.get(PDFLib.PDFName.of(name));
    if (held === undefined) fonts.set(PDFLib.PDFName.of(name), font.ref);
    if (held === undefined || held === font.ref) return name;
    name = `${font.name}_${index}`;
  }
}

// The /DA entries a drawing may rewrite: the field's own and its widgets'.
function ownDefaultAppearances(field, PDFLib) {
  const dicts = [field.acroField.dict, ...field.acroField.getWidgets().map((widget) => widget.dict)];
  return [...new Set(dicts)].map((dict) => ({ dict, da: stringOf(dict.lookup(PDFLib.PDFName.of("DA")), PDFLib) }));
}

// Puts back the /DA entries pdf-lib's drawing rewrote (it writes the size
// it chose and drops what it does not know), naming `fontName` where the
// field now draws in another font; a field that inherited its /DA gets
// its own, naming that font.
function restoreDefaultAppearances(field, saved, inherited, fontName, PDFLib) {
  const key = PDFLib.PDFName.of("DA");
  for (const { dict, da } of saved) {
    if (da === undefined) dict.delete(key);
    else dict.set(key, PDFLib.PDFString.of(fontName ? daWithFont(da, fontName) : da));
  }
  const fieldDict = field.acroField.dict;
  const ownSomewhere = saved.some(({ da }) => da !== undefined);
  if (fontName && !ownSomewhere)
    fieldDict.set(key, PDFLib.PDFString.of(daWithFont(inherited ?? FALLBACK_DA, fontName)));
}

// Draws a text field with `font`, its value without the characters the
// font lacks; its /V keeps the whole value.
function drawTextField(field, font, covers, PDFLib) {
  const value = field.getText() ?? "";
  const shown = [...value].filter((character) => WHITE_SPACE.test(character) || covers(character)).join("");
  if (shown === value) {
    field.updateAppearances(font);
    return;
  }
  const key = PDFLib.PDFName.of("V");
  const whole = field.acroField.dict.get(key);
  field.acroField.setValue(PDFLib.PDFHexString.fromText(shown));
  try {
    field.updateAppearances(font);
  } finally {
    if (whole === undefined) field.acroField.dict.delete(key);
    else field.acroField.dict.set(key, whole);
  }
}

// The rendering library's name of a widget: its object number, "R" and
// its generation when that is not 0.
function widgetId(refOf, widget) {
  const ref = refOf(widget.dict);
  return ref ? `${ref.objectNumber}R${ref.generationNumber === 0 ? "" : ref.generationNumber}` : null;
}

// A field is drawn when pdf-lib finds its appearance stale or missing,
// when a value was typed into one of its widgets (the rendering library's
// save draws those in the /DA font even where it lacks characters), and
// when its /DA names a font that /DR lacks.
function needsDrawing(field, { acroForm, PDFLib, typedWidgets, refOf }) {
  if (typeof field.needsAppearancesUpdate === "function" && field.needsAppearancesUpdate()) return true;
  const fonts = fontResources(acroForm, PDFLib);
  return field.acroField.getWidgets().some((widget) => {
    if (typedWidgets.size > 0 && typedWidgets.has(widgetId(refOf, widget))) return true;
    const name = daFontName(effectiveDa(widget.dict, acroForm, PDFLib));
    return name !== null && !fonts?.get(PDFLib.PDFName.of(name));
  });
}

// The export value of each /Opt entry (an [export, shown] pair gives its first).
function optionValues(fieldDict, PDFLib) {
  const { PDFArray, PDFName } = PDFLib;
  const options = fieldDict.lookup(PDFName.of("Opt"));
  if (!(options instanceof PDFArray)) return [];
  return options.asArray().map((entry) => {
    const option = fieldDict.context.lookup(entry);
    return option instanceof PDFArray ? fieldDict.context.lookup(option.get(0)) : option;
  });
}

// A choice field's /V written as the very option strings it names. The
// rendering library's save writes the chosen text in its own encoding
// (a literal string where /Opt holds UTF-16 strings), and a reader that
// matches /V with the options byte for byte (poppler) then finds none
// chosen and draws the field empty.
function chooseAsOptions(field, PDFLib) {
  const { PDFArray, PDFName } = PDFLib;
  const dict = field.acroField.dict;
  const options = optionValues(dict, PDFLib);
  const sameOption = (value) => {
    const text = stringOf(dict.context.lookup(value), PDFLib);
    const match = text === undefined ? undefined : options.find((option) => stringOf(option, PDFLib) === text);
    return match ? match.clone() : value;
  };
  const value = dict.get(PDFName.of("V"));
  if (value === undefined) return;
  const resolved = dict.context.lookup(value);
  if (resolved instanceof PDFArray) dict.set(PDFName.of("V"), dict.context.obj(resolved.asArray().map(sameOption)));
  else dict.set(PDFName.of("V"), sameOption(value));
}

async function drawTextOrChoiceField(field, env) {
  const { pdfDoc, acroForm, PDFLib, fontCache, losses, documentFields } = env;
  if (!(field instanceof PDFLib.PDFTextField)) chooseAsOptions(field, PDFLib);
  if (!needsDrawing(field, env)) return;
  const fonts = fontResources(acroForm, PDFLib);
  const values = fieldTexts(field, PDFLib);
  const [firstWidget] = field.acroField.getWidgets();
  const inherited = firstWidget ? effectiveDa(firstWidget.dict, acroForm, PDFLib) : undefined;
  const ownName = daFontName(inherited);
  const saved = ownDefaultAppearances(field, PDFLib);
  const own = ownFont(pdfDoc, fonts, ownName, values, PDFLib);
  if (own.font) {
    field.updateAppearances(own.font);
    restoreDefaultAppearances(field, saved, inherited, null, PDFLib);
    return;
  }
  const face = await fontCache.closestSingleFace(values.join(" "), familyOfStandard(own.standardName));
  if (face.missing.length > 0) {
    // A field the editor adds is the user's new work: what it cannot show
    // stops the export, with the cache's own refusal.
    if (documentFields && !documentFields.has(field.getName())) await fontCache.singleFontFor(values.join(" "));
    losses.push({ field: field.getName(), characters: face.missing });
  }
  for (const value of values) face.font.encodeText(value);
  const covers = (character) => face.covers(character.codePointAt(0));
  if (env.needAppearances) {
    // The drawing carries the shipped face in its own resources; the /DA
    // names a simple /DR font the reader can draw the value with, else
    // stays as it was.
    if (field instanceof PDFLib.PDFTextField) drawTextField(field, face.font, covers, PDFLib);
    else field.updateAppearances(face.font);
    restoreDefaultAppearances(field, saved, inherited, regenerationFontName(env, values), PDFLib);
    return;
  }
  const name = registerInResources(fontResources(acroForm, PDFLib, { create: true }), face.font, PDFLib);
  const font = name === face.font.name ? face.font : Object.assign(Object.create(face.font), { name });
  if (field instanceof PDFLib.PDFTextField) drawTextField(field, font, covers, PDFLib);
  else field.updateAppearances(font);
  restoreDefaultAppearances(field, saved, inherited, name, PDFLib);
}

function nameValue(object, PDFLib) {
  return object instanceof PDFLib.PDFName ? object.decodeText() : null;
}

// /V of a check box or radio group from the states its widgets show (the
// rendering library's save sets each widget's /AS and may leave a kid's
// own /V behind); a field none of whose widgets has a state shows its /V.
function settleButtonStates(field, PDFLib) {
  const { PDFName } = PDFLib;
  const widgets = field.acroField.getWidgets();
  const fieldDict = field.acroField.dict;
  const states = widgets.map((widget) => nameValue(widget.dict.lookup(PDFName.of("AS")), PDFLib));
  let value = nameValue(fieldDict.lookup(PDFName.of("V")), PDFLib) ?? OFF;
  if (states.some((state) => state !== null)) value = states.find((state) => state !== null && state !== OFF) ?? OFF;
  fieldDict.set(PDFName.of("V"), PDFName.of(value));
  for (const widget of widgets) {
    if (widget.dict !== fieldDict) widget.dict.delete(PDFName.of("V"));
    const on = widget.getOnValue();
    const shows = on && on.decodeText() === value ? on : PDFName.of(OFF);
    widget.dict.set(PDFName.of("AS"), shows);
  }
}

function standardButtonFont(pdfDoc, env) {
  env.zapfDingbats ??= pdfDoc.embedStandardFont(env.PDFLib.StandardFonts.ZapfDingbats);
  return env.zapfDingbats;
}

// A check box or radio group: its states agreed, its appearances drawn only
// where a widget has none for its on state, and a /DA font that /DR lacks
// replaced by ZapfDingbats under /DR's usual name for it.
function settleButtonField(field, env) {
  const { pdfDoc, acroForm, PDFLib } = env;
  const saved = ownDefaultAppearances(field, PDFLib);
  // A widget whose state appearance is an empty dictionary (pdflatex's) is
  // not stale to pdf-lib; it gets its appearance drawn from /MK here.
  if (field.needsAppearancesUpdate()) field.defaultUpdateAppearances();
  drawMissingButtonAppearances(pdfDoc, field, {
    PDFLib,
    daOf: (dict) => effectiveDa(dict, acroForm, PDFLib),
    zapfRef: standardButtonFont(pdfDoc, env).ref,
    radio: field instanceof PDFLib.PDFRadioGroup,
  });
  settleButtonStates(field, PDFLib);
  const fonts = fontResources(acroForm, PDFLib);
  const [firstWidget] = field.acroField.getWidgets();
  const inherited = firstWidget ? effectiveDa(firstWidget.dict, acroForm, PDFLib) : undefined;
  const name = daFontName(inherited);
  if (inherited === undefined || (name !== null && fonts?.get(PDFLib.PDFName.of(name)))) {
    restoreDefaultAppearances(field, saved, inherited, null, PDFLib);
    return;
  }
  const resources = fontResources(acroForm, PDFLib, { create: true });
  const zapf = resources.get(PDFLib.PDFName.of(BUTTON_FONT_NAME));
  if (!zapf) resources.set(PDFLib.PDFName.of(BUTTON_FONT_NAME), standardButtonFont(pdfDoc, env).ref);
  restoreDefaultAppearances(field, saved, inherited, BUTTON_FONT_NAME, PDFLib);
}

/**
 * Draws the appearances of `pdfDoc`'s own form fields for the save (which
 * then must not draw them again) and sets /NeedAppearances only when
 * `needAppearances` (the opened document had it). Text and choice fields
 * that need an appearance (stale, missing, typed into: a widget named in
 * `typedWidgets` by the rendering library's ids such as "12R", or with a
 * /DA font that /DR lacks) are drawn in their /DA font where /DR holds a standard face that
 * encodes all their text, else in the closest shipped face, embedded once
 * and put into /DR; check boxes and radio groups keep their appearances,
 * their /AS agreeing with /V. Answers the characters that no shipped face
 * has, per field: [{field, characters}]; those are left out of the drawn
 * text (the field's value keeps them). A field outside `documentFields`
 * (the names the opened document had; all fields when null) was added by
 * the editor: one it cannot draw whole rejects with the ExportRefusal of
 * the font cache instead. Without a form, does nothing; an XFA packet
 * stays.
 */
export async function drawFormForSave(
  pdfDoc,
  {
    PDFLib,
    needAppearances = false,
    typedWidgets = new Set(),
    documentFields = null,
    fontCache = exportFontsOf(pdfDoc, { PDFLib }),
  },
) {
  const acroForm = pdfDoc.catalog.lookupMaybe(PDFLib.PDFName.of("AcroForm"), PDFLib.PDFDict);
  if (!acroForm) return [];
  const env = {
    pdfDoc,
    acroForm,
    PDFLib,
    fontCache,
    typedWidgets,
    documentFields,
    needAppearances,
    losses: [],
    zapfDingbats: null,
    helvetica: null,
    refOf: objectRefLookup(pdfDoc.context),
  };
  const pace = createPacer();
  await withXfaKept(pdfDoc, PDFLib, async () => {
    for (const field of pdfDoc.getForm().getFields()) {
      await pace();
      if (field instanceof PDFLib.PDFCheckBox || field instanceof PDFLib.PDFRadioGroup) settleButtonField(field, env);
      else if (
        field instanceof PDFLib.PDFTextField ||
        field instanceof PDFLib.PDFDropdown ||
        field instanceof PDFLib.PDFOptionList
      )
        await drawTextOrChoiceField(field, env);
    }
  });
  const key = PDFLib.PDFName.of("NeedAppearances");
  if (needAppearances) acroForm.set(key, PDFLib.PDFBool.True);
  else acroForm.delete(key);
  return env.losses;
}

/** Whether the /AcroForm of `pdfDoc` asks readers to draw the fields themselves. */
export function asksForAppearances(pdfDoc, PDFLib) {
  const acroForm = pdfDoc?.catalog?.lookupMaybe(PDFLib.PDFName.of("AcroForm"), PDFLib.PDFDict);
  return acroForm?.lookup(PDFLib.PDFName.of("NeedAppearances")) === PDFLib.PDFBool.True;
}

/** The sentence that names the characters each field lost, or null when none did. */
export function lostCharactersSentence(losses) {
  if (losses.length === 0) return null;
  const parts = losses.map(({ field, characters }) => `"${field}" without ${characters.join(" ")}`);
  return `No font of this editor has every character of these form fields, so they are shown without them: ${parts.join("; ")}. The fields keep their whole values.`;
}
