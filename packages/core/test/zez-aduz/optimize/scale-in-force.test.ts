import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  formContextKeepsScale,
  matrixKeepsScale,
  pageContextKeepsScale,
} from "../../../src/zez-aduz/optimize/scale-in-force";
import {
  PDFDocument,
  PDFName,
  type PDFDict,
  type PDFRef,
  type PDFStream,
} from "../../../src/zez-aduz/streams/pdf-library";

describe("matrixKeepsScale", () => {
  const CASES: [number[], boolean][] = [
    [[1, 0, 0, 1, 0, 0], true],
    [[1, 0, 0, 1, 5000, -300], true],
    [[0, 1, -1, 0, 0, 0], true],
    [[-0.5, 0, 0, -1, 612, 792], true],
    [[500, 0, 0, 500, 0, 0], false],
    [[1, 0, 0, 1.01, 0, 0], false],
    [[1, 2, 0, 1, 0, 0], false],
    [[1, 0, -1.5, 1, 0, 0], false],
    [[1, 0, 0, 1, 0], false],
    [[1, 0, 0, Number.NaN, 0, 0], false],
    [[1, 0, 0, 1, Number.POSITIVE_INFINITY, 0], false],
  ];
  for (const [matrix, expected] of CASES) {
    test(`[${matrix.join(" ")}] ${expected ? "keeps" : "enlarges"}`, () =>
      assert.equal(matrixKeepsScale(matrix), expected));
  }
});

interface Scene {
  pdfDoc: PDFDocument;
  pages: PDFDict[];
  /** A registered unfiltered stream. */
  stream: (text: string, entries?: Record<string, unknown>) => PDFRef;
  /** A registered Form XObject with `entries` added. */
  form: (text: string, entries?: Record<string, unknown>) => PDFRef;
  set: (dict: PDFDict, entries: Record<string, unknown>) => void;
}

async function scene(pageCount = 1): Promise<Scene> {
  const pdfDoc = await PDFDocument.create();
  const pages = Array.from({ length: pageCount }, () => pdfDoc.addPage().node);
  const stream = (text: string, entries: Record<string, unknown> = {}) =>
    pdfDoc.context.register(pdfDoc.context.stream(text, entries as never));
  const form = (text: string, entries: Record<string, unknown> = {}) =>
    stream(text, { Type: "XObject", Subtype: "Form", BBox: [0, 0, 10, 10], ...entries });
  const set = (dict: PDFDict, entries: Record<string, unknown>) => {
    for (const [key, value] of Object.entries(entries)) dict.set(PDFName.of(key), pdfDoc.context.obj(value as never));
  };
  return { pdfDoc, pages, stream, form, set };
}

describe("formContextKeepsScale", () => {
  // Each scene draws the form `target` somewhere; the answer says whether
  // everything in force there keeps scale.
  const CASES: [string, boolean, (s: Scene) => Promise<PDFRef> | PDFRef][] = [
    [
      "drawn by a page under a translation",
      true,
      ({ pages: [page], form, stream, set }) => {
        const target = form("0 0 m 1 1 l S");
        set(page, { Resources: { XObject: { Fm: target } }, Contents: stream("q 1 0 0 1 50 50 cm /Fm Do Q") });
        return target;
      },
    ],
    [
      "drawn by a page under 500 0 0 500 cm",
      false,
      ({ pages: [page], form, stream, set }) => {
        const target = form("0 0 m 1 1 l S");
        set(page, { Resources: { XObject: { Fm: target } }, Contents: stream("q 500 0 0 500 0 0 cm /Fm Do Q") });
        return target;
      },
    ],
    [
      "drawn by a page whose first Contents stream enlarges",
      false,
      ({ pages: [page], form, stream, set }) => {
        const target = form("0 0 m 1 1 l S");
        set(page, { Resources: { XObject: { Fm: target } }, Contents: [stream("2 0 0 2 0 0 cm"), stream("/Fm Do")] });
        return target;
      },
    ],
    [
      "drawn by a page of /UserUnit 2",
      false,
      ({ pages: [page], form, stream, set }) => {
        const target = form("0 0 m 1 1 l S");
        set(page, { UserUnit: 2, Resources: { XObject: { Fm: target } }, Contents: stream("/Fm Do") });
        return target;
      },
    ],
    [
      "named in resources inherited from the page tree",
      true,
      ({ pdfDoc, pages: [page], form, stream, set }) => {
        const target = form("0 0 m 1 1 l S");
        page.delete(PDFName.of("Resources"));
        set(pdfDoc.catalog.Pages(), { Resources: { XObject: { Fm: target } } });
        set(page, { Contents: stream("/Fm Do") });
        return target;
      },
    ],
    [
      "drawn by a form under a x500 /Matrix",
      false,
      ({ pages: [page], form, stream, set }) => {
        const target = form("0 0 m 1 1 l S");
        const parent = form("/Inner Do", { Matrix: [500, 0, 0, 500, 0, 0], Resources: { XObject: { Inner: target } } });
        set(page, { Resources: { XObject: { Fm: parent } }, Contents: stream("/Fm Do") });
        return target;
      },
    ],
    [
      "drawn by a form whose text enlarges",
      false,
      ({ pages: [page], form, stream, set }) => {
        const target = form("0 0 m 1 1 l S");
        const parent = form("3 0 0 3 0 0 cm /Inner Do", { Resources: { XObject: { Inner: target } } });
        set(page, { Resources: { XObject: { Fm: parent } }, Contents: stream("/Fm Do") });
        return target;
      },
    ],
    [
      "drawn by a form drawn by an enlarging page",
      false,
      ({ pages: [page], form, stream, set }) => {
        const target = form("0 0 m 1 1 l S");
        const parent = form("/Inner Do", { Resources: { XObject: { Inner: target } } });
        set(page, { Resources: { XObject: { Fm: parent } }, Contents: stream("10 0 0 10 0 0 cm /Fm Do") });
        return target;
      },
    ],
    [
      "drawn by a shrinking form on a plain page",
      true,
      ({ pages: [page], form, stream, set }) => {
        const target = form("0 0 m 1 1 l S");
        const parent = form("/Inner Do", { Matrix: [0.5, 0, 0, 0.5, 9, 9], Resources: { XObject: { Inner: target } } });
        set(page, { Resources: { XObject: { Fm: parent } }, Contents: stream("/Fm Do") });
        return target;
      },
    ],
    [
      "drawn by two forms that draw each other",
      false,
      ({ pdfDoc, pages: [page], form, stream, set }) => {
        const target = form("/B Do");
        const other = form("/A Do", { Resources: { XObject: { A: target } } });
        (pdfDoc.context.lookup(target) as PDFStream).dict.set(
          PDFName.of("Resources"),
          pdfDoc.context.obj({ XObject: { B: other } }),
        );
        set(page, { Resources: { XObject: { Fm: target } }, Contents: stream("/Fm Do") });
        return target;
      },
    ],
    [
      "the appearance of an annotation whose Rect is 500 times its BBox",
      false,
      ({ pdfDoc, pages: [page], form, set }) => {
        const target = form("0 0 m 1 1 l S", { BBox: [0, 0, 1, 1] });
        set(page, {
          Annots: [
            pdfDoc.context.register(
              pdfDoc.context.obj({
                Type: "Annot",
                Subtype: "Square",
                Rect: [0, 0, 500, 500],
                AP: { N: target },
              } as never),
            ),
          ],
        });
        return target;
      },
    ],
    [
      "the appearance of an annotation whose Rect matches its BBox",
      true,
      ({ pdfDoc, pages: [page], form, set }) => {
        const target = form("0 0 m 1 1 l S", { BBox: [0, 0, 100, 50] });
        set(page, {
          Annots: [
            pdfDoc.context.obj({
              Type: "Annot",
              Subtype: "Square",
              Rect: [200, 200, 300, 250],
              AP: { N: { On: target } },
            } as never),
          ],
        });
        return target;
      },
    ],
    [
      "the appearance of an annotation on no page",
      false,
      ({ pdfDoc, form }) => {
        const target = form("0 0 m 1 1 l S");
        pdfDoc.context.register(
          pdfDoc.context.obj({ Type: "Annot", Subtype: "Square", Rect: [0, 0, 10, 10], AP: { N: target } } as never),
        );
        return target;
      },
    ],
    [
      "named in a tiling pattern's resources",
      false,
      ({ pages: [page], form, stream, set }) => {
        const target = form("0 0 m 1 1 l S");
        const pattern = stream("/Fm Do", {
          PatternType: 1,
          PaintType: 1,
          TilingType: 1,
          BBox: [0, 0, 1, 1],
          XStep: 1,
          YStep: 1,
          Resources: { XObject: { Fm: target } },
        });
        set(page, { Resources: { Pattern: { P: pattern } }, Contents: stream("/Pattern cs /P scn 0 0 100 100 re f") });
        return target;
      },
    ],
    [
      "the group of a soft mask",
      false,
      ({ pages: [page], form, stream, set }) => {
        const target = form("0 0 m 1 1 l S", { Group: { S: "Transparency" } });
        set(page, {
          Resources: { ExtGState: { G: { SMask: { S: "Luminosity", G: target } } } },
          Contents: stream("/G gs 0 0 9 9 re f"),
        });
        return target;
      },
    ],
  ];
  for (const [name, expected, build] of CASES) {
    test(`a form ${name}: ${expected}`, async () => {
      const setting = await scene();
      const target = await build(setting);
      assert.equal(formContextKeepsScale(setting.pdfDoc, target), expected);
    });
  }
});

describe("pageContextKeepsScale", () => {
  test("another stream of the page that enlarges, or cannot be decoded, counts against the stream", async () => {
    const {
      pdfDoc,
      pages: [plain, scaled, broken],
      stream,
      set,
    } = await scene(3);
    const drawing = stream("0 0 m 1 1 l S");
    const second = stream("0 0 m 2 2 l S");
    set(plain, { Contents: [stream("q 1 0 0 1 9 9 cm Q"), drawing] });
    set(scaled, { Contents: [stream("4 0 0 4 0 0 cm"), second] });
    set(broken, { Contents: [stream("xx", { Filter: "FlateDecode" }), stream("0 0 m S")] });
    const lookup = (ref: PDFRef) => pdfDoc.context.lookup(ref)!;
    assert.equal(pageContextKeepsScale(pdfDoc, [0], [lookup(drawing)]), true);
    assert.equal(pageContextKeepsScale(pdfDoc, [1], [lookup(second)]), false);
    assert.equal(pageContextKeepsScale(pdfDoc, [0, 1], [lookup(drawing), lookup(second)]), false);
    assert.equal(pageContextKeepsScale(pdfDoc, [2]), false);
  });
});
