// Appearances of check boxes and radio buttons that a file lacks. pdflatex
// (hyperref) writes a ticked box's on-appearance as an empty dictionary
// instead of a stream, so a reader that draws only appearance streams
// shows nothing where the box is ticked. Such a widget gets a stream for
// each state that has none: its /MK background and border, and for the on
// state its /MK /CA character in ZapfDingbats (a check mark, or a dot for
// a radio button, when /CA is absent) in the colour of its /DA.

const OFF = "Off";
const BUTTON_FONT_NAME = "ZaDb";
// ZapfDingbats codes: "4" the check mark, "l" the filled circle.
const CHECK_CHARACTER = "4";
const RADIO_CHARACTER = "l";
// Glyph width taken for centring (most ZapfDingbats marks are 0.75-0.85 em).
const MARK_WIDTH_EM = 0.8;
const MARK_HEIGHT_EM = 0.7;
const AUTO_SIZE_SHARE = 0.8;
const COLOUR_IN_DA = /((?:[-+]?[\d.]+\s+){1,4})(g|rg|k)\b/;

const number = (value) => Number(value.toFixed(3));

// A colour operator from an /MK colour array (1, 3 or 4 components); null for none.
function colourOperator(array, PDFLib, stroke) {
  if (!(array instanceof PDFLib.PDFArray)) return null;
  const parts = array.asArray().map((item) => (item instanceof PDFLib.PDFNumber ? item.asNumber() : 0));
  const operator = { 1: "g", 3: "rg", 4: "k" }[parts.length];
  if (!operator) return null;
  return `${parts.map(number).join(" ")} ${stroke ? operator.toUpperCase() : operator}`;
}

function textOf(object, PDFLib) {
  return object instanceof PDFLib.PDFString || object instanceof PDFLib.PDFHexString ? object.decodeText() : null;
}

// The mark's fill colour and size from the /DA ("0 0 1 rg /ZaDb 10 Tf").
function markStyle(da) {
  const colour = COLOUR_IN_DA.exec(da ?? "");
  const size = /([-+]?[\d.]+)\s+Tf/.exec(da ?? "");
  return { fill: colour ? `${colour[1].trim()} ${colour[2]}` : "0 g", size: size ? Number(size[1]) : 0 };
}

function borderWidth(widgetDict, PDFLib) {
  const border = widgetDict.lookup(PDFLib.PDFName.of("BS"));
  const width = border instanceof PDFLib.PDFDict ? border.lookup(PDFLib.PDFName.of("W")) : undefined;
  return width instanceof PDFLib.PDFNumber ? width.asNumber() : 1;
}

/** The content of one state's appearance: background, border and (on) the mark. */
export function buttonAppearanceContent({ width, height, background, border, borderWidthPt, mark }) {
  const lines = [];
  if (background) lines.push(`q ${background} 0 0 ${number(width)} ${number(height)} re f Q`);
  if (border && borderWidthPt > 0) {
    const inset = borderWidthPt / 2;
    lines.push(
      `q ${border} ${number(borderWidthPt)} w ${number(inset)} ${number(inset)} ${number(width - borderWidthPt)} ${number(height - borderWidthPt)} re S Q`,
    );
  }
  if (mark) {
    const size = mark.size > 0 ? mark.size : AUTO_SIZE_SHARE * Math.min(width, height);
    const x = (width - MARK_WIDTH_EM * size) / 2;
    const y = (height - MARK_HEIGHT_EM * size) / 2;
    const code = [...mark.character]
      .map((character) => `\\${character.charCodeAt(0).toString(8).padStart(3, "0")}`)
      .join("");
    lines.push(
      `q BT ${mark.fill} /${BUTTON_FONT_NAME} ${number(size)} Tf ${number(x)} ${number(y)} Td (${code}) Tj ET Q`,
    );
  }
  return lines.join("\n");
}

function isStream(object, PDFLib) {
  return object instanceof PDFLib.PDFStream;
}

/**
 * Draws the missing appearances of the widgets of `field` (a pdf-lib check
 * box or radio group of `pdfDoc`): each state (its on state and Off) whose
 * normal appearance is not a stream gets one. `da` is the widget's
 * effective /DA, `zapfRef` the reference of a ZapfDingbats font. /MK stays.
 * Answers how many appearances were drawn.
 */
export function drawMissingButtonAppearances(pdfDoc, field, { PDFLib, daOf, zapfRef, radio }) {
  const { PDFName, PDFDict } = PDFLib;
  let drawn = 0;
  for (const widget of field.acroField.getWidgets()) {
    const dict = widget.dict;
    const on = widget.getOnValue();
    if (!on) continue;
    const ap = dict.lookup(PDFName.of("AP"));
    const normal = ap instanceof PDFDict ? ap.lookup(PDFName.of("N")) : undefined;
    const states = normal instanceof PDFDict ? normal : null;
    const missing = [on, PDFName.of(OFF)].filter((state) => !states || !isStream(states.lookup(state), PDFLib));
    if (missing.length === 0) continue;
    const rect = widget.getRectangle();
    const mk = dict.lookup(PDFName.of("MK"));
    const characteristics = mk instanceof PDFDict ? mk : null;
    const background = colourOperator(characteristics?.lookup(PDFName.of("BG")), PDFLib, false);
    const border = colourOperator(characteristics?.lookup(PDFName.of("BC")), PDFLib, true);
    const character =
      textOf(characteristics?.lookup(PDFName.of("CA")), PDFLib) || (radio ? RADIO_CHARACTER : CHECK_CHARACTER);
    const style = markStyle(daOf(dict));
    const target = states ?? pdfDoc.context.obj({});
    for (const state of missing) {
      const content = buttonAppearanceContent({
        width: Math.abs(rect.width),
        height: Math.abs(rect.height),
        background,
        border,
        borderWidthPt: border ? borderWidth(dict, PDFLib) : 0,
        mark: state === on ? { character, ...style } : null,
      });
      const stream = pdfDoc.context.stream(content, {
        Type: "XObject",
        Subtype: "Form",
        BBox: [0, 0, Math.abs(rect.width), Math.abs(rect.height)],
        Resources: { Font: { [BUTTON_FONT_NAME]: zapfRef } },
      });
      target.set(state, pdfDoc.context.register(stream));
      drawn += 1;
    }
    if (!states) {
      const appearances = ap instanceof PDFDict ? ap : pdfDoc.context.obj({});
      appearances.set(PDFName.of("N"), target);
      appearances.delete(PDFName.of("D"));
      dict.set(PDFName.of("AP"), appearances);
    }
  }
  return drawn;
}
