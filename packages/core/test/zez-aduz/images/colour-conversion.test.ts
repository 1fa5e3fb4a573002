import assert from "node:assert/strict";
import { test } from "node:test";
import {
  buildSeparationRgbLookup,
  clampUnitInterval,
  convertCmykComponentsToRgb,
  convertCmykToRgbBytes,
  expandIndexedSamples,
  expandSeparationSamples,
  resolveImageDecodeTransform,
} from "../../../src/zez-aduz/images/colour-conversion";
import { getImageColorSpaceInfo, imageColorSpaceLabel } from "../../../src/zez-aduz/images/colour-space";
import { PDFDocument, PDFHexString, PDFString, type PDFDict } from "../../../src/zez-aduz/streams/pdf-library";
import { storedStream } from "../support";

test("CMYK components and bytes convert by (1 - ink) x (1 - k), clamped, rounded", () => {
  const cases: [number[], number[]][] = [
    [
      [0, 0, 0, 0],
      [255, 255, 255],
    ],
    [
      [1, 0, 0, 0],
      [0, 255, 255],
    ],
    [
      [0, 0, 0, 1],
      [0, 0, 0],
    ],
    [
      [0, 0.5, 0, 0.5],
      [128, 64, 128],
    ],
    [
      [-3, 2, Number.NaN, 0],
      [255, 0, 255],
    ],
  ];
  for (const [cmyk, rgb] of cases)
    assert.deepEqual(convertCmykComponentsToRgb(cmyk[0], cmyk[1], cmyk[2], cmyk[3]), rgb, `${cmyk}`);
  // Every byte combination of two pixels' worth agrees with the component form.
  const samples = [0, 1, 77, 128, 200, 254, 255];
  for (const c of samples)
    for (const k of samples) {
      const bytes = convertCmykToRgbBytes(Uint8Array.of(c, 255 - c, k, k, 9));
      assert.equal(bytes.length, 3);
      assert.deepEqual([...bytes], convertCmykComponentsToRgb(c / 255, (255 - c) / 255, k / 255, k / 255));
    }
  assert.deepEqual([clampUnitInterval(-1), clampUnitInterval(0.25), clampUnitInterval(7)], [0, 0.25, 1]);
});

test("a Separation lookup applies C0 + t^N (C1 - C0) for gray, RGB and CMYK alternates", () => {
  const gray = buildSeparationRgbLookup({ alternateSpace: "DeviceGray", c0: [1], c1: [0], exponent: 1 });
  assert.equal(gray.length, 768);
  assert.deepEqual([...gray.subarray(0, 3)], [255, 255, 255]);
  assert.deepEqual([...gray.subarray(765)], [0, 0, 0]);
  assert.deepEqual([...gray.subarray(51 * 3, 52 * 3)], [204, 204, 204]);
  const rgb = buildSeparationRgbLookup({ alternateSpace: "DeviceRGB", c0: [0, 0, 0], c1: [1, 0.5, 2], exponent: 2 });
  assert.deepEqual([...rgb.subarray(0, 3)], [0, 0, 0]);
  const half = (255 / 2) | 0;
  const t2 = (half / 255) ** 2;
  assert.deepEqual(
    [...rgb.subarray(half * 3, half * 3 + 3)],
    [Math.round(255 * t2), Math.round(255 * t2 * 0.5), Math.round(255 * Math.min(1, 2 * t2))],
  );
  const cmyk = buildSeparationRgbLookup({
    alternateSpace: "DeviceCMYK",
    c0: [0, 0, 0, 0],
    c1: [0, 0, 0, 1],
    exponent: 1,
  });
  assert.deepEqual(
    [...expandSeparationSamples(Uint8Array.of(0, 255, 102), cmyk)],
    [255, 255, 255, 0, 0, 0, 153, 153, 153],
  );
});

test("palette indexes expand to gray, RGB or converted CMYK entries, clamped to the last entry", () => {
  assert.deepEqual([...expandIndexedSamples(Uint8Array.of(0, 1, 9), Uint8Array.of(10, 20), 1, false)], [10, 20, 20]);
  assert.deepEqual([...expandIndexedSamples(Uint8Array.of(1), Uint8Array.of(10, 20), 1, true)], [20, 20, 20]);
  assert.deepEqual(
    [...expandIndexedSamples(Uint8Array.of(1, 0), Uint8Array.of(1, 2, 3, 4, 5, 6), 3, false)],
    [4, 5, 6, 1, 2, 3],
  );
  assert.deepEqual(
    [...expandIndexedSamples(Uint8Array.of(0, 1), Uint8Array.of(255, 0, 0, 0, 0, 0, 0, 128), 4, false)],
    [0, 255, 255, ...convertCmykComponentsToRgb(0, 0, 0, 128 / 255)],
  );
  assert.throws(() => expandIndexedSamples(Uint8Array.of(0), new Uint8Array(2), 3, false), /palette holds no entry/u);
});

test("Decode arrays: absent or all-normal pairs keep samples, all-inverted pairs invert, anything else is refused", async () => {
  const doc = await PDFDocument.create();
  const dictWith = (decode: unknown) =>
    doc.context.obj(decode === undefined ? {} : ({ Decode: decode } as never)) as unknown as PDFDict;
  const cases: [unknown, number, boolean | undefined][] = [
    [undefined, 3, false],
    [[0, 1, 0, 1, 0, 1], 3, false],
    [[0, 255, 0, 255], 2, false],
    [[1, 0, 1, 0, 1, 0, 1, 0], 4, true],
    [[255, 0], 1, true],
    [[1, 0, 0, 1], 2, undefined],
    [[0, 1, 0, 1], 3, undefined],
    [[0, 0.5], 1, undefined],
    ["Name", 1, undefined],
  ];
  for (const [decode, channels, invert] of cases) {
    assert.equal(
      resolveImageDecodeTransform(dictWith(decode), channels)?.invertSamples,
      invert,
      JSON.stringify(decode),
    );
  }
});

test("the colour-space table: device, ICC, Indexed and Separation spaces, and what has no colour information", async () => {
  const doc = await PDFDocument.create();
  const context = doc.context;
  const icc = (entries: Record<string, unknown>) =>
    context.register(context.stream(new Uint8Array(4), entries as never));
  const dictWith = (colorSpace: unknown) => context.obj({ ColorSpace: colorSpace } as never) as unknown as PDFDict;
  const summary = (colorSpace: unknown) => {
    const info = getImageColorSpaceInfo(dictWith(colorSpace));
    return info && [info.sourceColorSpace, info.sourceChannels, info.outputColorSpace, info.outputChannels];
  };
  const cases: [string, unknown, unknown][] = [
    ["RGB", "DeviceRGB", ["DeviceRGB", 3, "DeviceRGB", 3]],
    ["Gray", "DeviceGray", ["DeviceGray", 1, "DeviceGray", 1]],
    ["CMYK", "DeviceCMYK", ["DeviceCMYK", 4, "DeviceRGB", 3]],
    ["ICC N 3", ["ICCBased", icc({ N: 3 })], ["DeviceRGB", 3, "DeviceRGB", 3]],
    ["ICC alternate gray", ["ICCBased", icc({ Alternate: "DeviceGray" })], ["DeviceGray", 1, "DeviceGray", 1]],
    ["ICC N 4", ["ICCBased", icc({ N: 4 })], ["DeviceCMYK", 4, "DeviceRGB", 3]],
    ["ICC N 2", ["ICCBased", icc({ N: 2 })], undefined],
    ["Indexed gray", ["Indexed", "DeviceGray", 1, PDFHexString.of("0908")], ["Indexed", 1, "DeviceGray", 1]],
    ["Indexed RGB, short", ["Indexed", "DeviceRGB", 1, PDFString.of("abcde")], undefined],
    ["Indexed over Lab", ["Indexed", ["Lab", {}], 0, PDFString.of("abc")], undefined],
    ["Lab", ["Lab", {}], undefined],
    ["missing", undefined, undefined],
    ["Separation Cyan", ["Separation", "Cyan", "DeviceGray", { FunctionType: 2 }], undefined],
    ["Separation type 4", ["Separation", "Black", "DeviceGray", { FunctionType: 4 }], undefined],
    ["Separation short C1", ["Separation", "K", "DeviceRGB", { FunctionType: 2, C1: [1] }], undefined],
    ["Indexed hival 256", ["Indexed", "DeviceRGB", 256, "x"], undefined],
  ];
  for (const [label, colorSpace, expected] of cases) assert.deepEqual(summary(colorSpace), expected, label);

  const nameLookup = getImageColorSpaceInfo(dictWith(["Indexed", "DeviceRGB", 1, "abcdefgh"]));
  assert.equal(nameLookup, undefined, "a name is not a lookup string");
  const rgb = getImageColorSpaceInfo(dictWith(["Indexed", "DeviceRGB", 1, PDFHexString.of("0A0B0C0D0E0F10")]));
  assert.deepEqual([...(rgb?.paletteBytes ?? [])], [10, 11, 12, 13, 14, 15], "exactly (hival + 1) x 3 bytes are kept");
  const stored = await storedStream(Uint8Array.of(1, 2, 3, 4, 5, 6, 7, 8), {});
  const storedGray = getImageColorSpaceInfo(
    stored.pdfDoc.context.obj({
      ColorSpace: ["Indexed", "DeviceGray", 1, stored.ref],
    } as never) as unknown as PDFDict,
  );
  assert.deepEqual([...(storedGray?.paletteBytes ?? [])], [1, 2], "a stored lookup stream is decoded");
  const memory = context.register(context.stream(Uint8Array.of(1, 2, 3, 4, 5, 6, 7, 8)));
  const gray = getImageColorSpaceInfo(dictWith(["Indexed", ["ICCBased", icc({ N: 1 })], 3, memory]));
  assert.deepEqual(
    [gray?.sourceColorSpace, gray?.outputColorSpace, gray?.paletteChannels, [...(gray?.paletteBytes ?? [])]],
    ["Indexed", "DeviceGray", 1, [1, 2, 3, 4]],
  );
  const cmyk = getImageColorSpaceInfo(dictWith(["Indexed", "DeviceCMYK", 1, memory]));
  assert.deepEqual([cmyk?.outputColorSpace, cmyk?.outputChannels, cmyk?.paletteBytes?.length], ["DeviceRGB", 3, 8]);
  assert.equal(getImageColorSpaceInfo(dictWith(["Indexed", "DeviceCMYK", 2, memory])), undefined, "lookup too short");
  const separation = getImageColorSpaceInfo(dictWith(["Separation", "Black", "DeviceCMYK", { FunctionType: 2 }]));
  assert.deepEqual(separation?.separationTintTransform, {
    alternateSpace: "DeviceCMYK",
    c0: [0, 0, 0, 0],
    c1: [1, 0, 0, 0],
    exponent: 1,
  });
  assert.deepEqual(
    [imageColorSpaceLabel(dictWith("Lab")), imageColorSpaceLabel(context.obj({}) as unknown as PDFDict)],
    ["Lab", "unknown"],
  );
});
