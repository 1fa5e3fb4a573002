// Annotations the export adds to a page: web links over elements and
// sticky-note comments, each placed over the area the editor shows.

const COMMENT_ICON = 24;
const COMMENT_COLOR = Object.freeze([1, 0.8, 0]);
const DEFAULT_AUTHOR = "User";
const ASCII_PRINTABLE = /^[\x21-\x7e]$/;

/**
 * `url` as 7-bit text, the only form a link's address takes in a PDF: the
 * URL is trimmed and every character outside printable ASCII is written
 * as its UTF-8 bytes in percent escapes.
 */
export function asciiUri(url) {
  let out = "";
  for (const character of String(url ?? "").trim()) {
    out += ASCII_PRINTABLE.test(character) ? character : encodeURIComponent(character);
  }
  return out;
}

const hexOfAscii = (text) => [...text].map((c) => c.charCodeAt(0).toString(16).padStart(2, "0")).join("");

/**
 * Appends the annotation `ref` to `page`'s /Annots, whether it is an array
 * in the page or a reference to one; a page without /Annots gets a new
 * array. Answers false, adding nothing, when /Annots is something else.
 */
export function appendAnnotation(page, ref, PDFLib) {
  const { PDFName, PDFArray } = PDFLib;
  const key = PDFName.of("Annots");
  const current = page.node.get(key);
  if (current === undefined) {
    page.node.set(key, page.doc.context.obj([ref]));
    return true;
  }
  const annots = page.node.lookup(key);
  if (!(annots instanceof PDFArray)) return false;
  annots.push(ref);
  return true;
}

function addAnnotation(page, dict, what, { PDFLib, log, outputPage }) {
  const ref = page.doc.context.register(page.doc.context.obj(dict));
  if (!appendAnnotation(page, ref, PDFLib)) {
    log.error(`The ${what} on page ${outputPage} was not added: the page's annotation list is not an array.`);
  }
}

const rectArray = (rect) => [rect.x, rect.y, rect.x + rect.width, rect.y + rect.height];

/**
 * Adds the `links` (`linkAnnotation`) of one output page as /Link
 * annotations with a URI action. `context` holds {page, PDFLib,
 * placement, log, outputPage}. A link that fails is logged and skipped.
 */
export function addLinks(links, context) {
  const { page, PDFLib, placement, log, outputPage } = context;
  const { PDFHexString } = PDFLib;
  for (const link of links) {
    try {
      const rect = placement.rect(
        Number(link.x) || 0,
        Number(link.y) || 0,
        Number(link.width) || 0,
        Number(link.height) || 0,
      );
      addAnnotation(
        page,
        {
          Type: "Annot",
          Subtype: "Link",
          Rect: rectArray(rect),
          Border: [0, 0, 0],
          A: { Type: "Action", S: "URI", URI: PDFHexString.of(hexOfAscii(asciiUri(link.url))) },
        },
        "link",
        context,
      );
    } catch (error) {
      log.error(`A link on page ${outputPage} could not be added.`, error);
    }
  }
}

/**
 * Adds the `comments` (`comment`) of one output page as /Text annotations
 * with a 24 base-px icon at the comment's place. `context` as for links.
 * A comment that fails is logged and skipped.
 */
export function addComments(comments, context) {
  const { page, PDFLib, placement, log, outputPage } = context;
  const { PDFHexString } = PDFLib;
  const side = COMMENT_ICON * placement.sx;
  for (const comment of comments) {
    try {
      const rect = placement.rectPoints(
        (Number(comment.x) || 0) * placement.sx,
        (Number(comment.y) || 0) * placement.sy,
        side,
        side,
      );
      addAnnotation(
        page,
        {
          Type: "Annot",
          Subtype: "Text",
          Rect: rectArray(rect),
          Contents: PDFHexString.fromText(String(comment.text || comment.content || "")),
          Name: "Comment",
          Open: false,
          C: [...COMMENT_COLOR],
          T: PDFHexString.fromText(String(comment.author || DEFAULT_AUTHOR)),
        },
        "comment",
        context,
      );
    } catch (error) {
      log.error(`A comment on page ${outputPage} could not be added.`, error);
    }
  }
}
