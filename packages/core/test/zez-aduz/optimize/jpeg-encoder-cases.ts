// Inputs for comparing jpeg-js encoders byte for byte: RGBA pictures drawn
// from a seeded generator (the same pixels on every run), from one pixel to
// a photo-sized gradient with noise, at the qualities the optimizer uses and
// at the edges of jpeg-js's quality handling, with and without comment and
// Exif segments.

export interface EncoderImage {
  width: number;
  height: number;
  data: Uint8Array | Buffer | number[];
  comments?: string[];
  exifBuffer?: Uint8Array;
}

export interface EncoderCase {
  name: string;
  image: EncoderImage;
  /** Passed to jpeg-js's encode as given; undefined leaves its default. */
  quality: number | undefined;
}

/** xorshift32: deterministic noise without a dependency. */
function noiseSource(seed: number): () => number {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state / 0x1_0000_0000;
  };
}

const clampByte = (value: number) => Math.max(0, Math.min(255, Math.round(value)));

/** Smooth colour gradients with a few waves and `noise` bytes of grain: a photo's mix of flat and busy blocks. */
export function photoLike(width: number, height: number, seed: number, noise = 24): Uint8Array {
  const next = noiseSource(seed);
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0, at = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1, at += 4) {
      const u = width > 1 ? x / (width - 1) : 0.5;
      const v = height > 1 ? y / (height - 1) : 0.5;
      const wave = 40 * Math.sin(u * 17 + v * 5) * Math.cos(v * 11);
      rgba[at] = clampByte(255 * u + wave + noise * (next() - 0.5));
      rgba[at + 1] = clampByte(255 * v - wave + noise * (next() - 0.5));
      rgba[at + 2] = clampByte(128 + 100 * Math.sin((u + v) * 9) + noise * (next() - 0.5));
      rgba[at + 3] = Math.floor(next() * 256); // jpeg-js ignores alpha; varied to show it
    }
  }
  return rgba;
}

/** Blocks alternating black and white with a one-pixel checkerboard inside some: the largest DC steps and AC values. */
export function extremes(width: number, height: number): Uint8Array {
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0, at = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1, at += 4) {
      const block = ((x >> 3) + (y >> 3)) % 3;
      const value = block === 0 ? 0 : block === 1 ? 255 : ((x + y) & 1) * 255;
      rgba[at] = value;
      rgba[at + 1] = 255 - value;
      rgba[at + 2] = value;
      rgba[at + 3] = 255;
    }
  }
  return rgba;
}

export const QUALITIES = [1, 50, 62, 78, 90, 100];

/** Every case, in an order that changes size and quality from one encode to the next. */
export function encoderCases(): EncoderCase[] {
  const images: [string, EncoderImage][] = [
    ["1x1", { width: 1, height: 1, data: new Uint8Array([200, 30, 90, 255]) }],
    ["7x9", { width: 7, height: 9, data: photoLike(7, 9, 3, 120) }],
    ["16x16", { width: 16, height: 16, data: photoLike(16, 16, 5, 60) }],
    ["40x24 extremes", { width: 40, height: 24, data: extremes(40, 24) }],
    ["1800x1200 photo", { width: 1800, height: 1200, data: photoLike(1800, 1200, 7) }],
  ];
  const cases: EncoderCase[] = [];
  for (const [name, image] of images)
    for (const quality of QUALITIES) cases.push({ name: `${name} q${quality}`, image, quality });
  const small = photoLike(23, 17, 11, 80);
  const exif = new Uint8Array([0x4d, 0x4d, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00]);
  cases.push(
    { name: "23x17 default quality", image: { width: 23, height: 17, data: small }, quality: undefined },
    { name: "23x17 q0 (default)", image: { width: 23, height: 17, data: small }, quality: 0 },
    { name: "23x17 q-3 (lowest)", image: { width: 23, height: 17, data: small }, quality: -3 },
    { name: "23x17 q150 (highest)", image: { width: 23, height: 17, data: small }, quality: 150 },
    { name: "23x17 q37.5", image: { width: 23, height: 17, data: small }, quality: 37.5 },
    { name: "23x17 q77.5", image: { width: 23, height: 17, data: small }, quality: 77.5 },
    { name: "23x17 plain array", image: { width: 23, height: 17, data: Array.from(small) }, quality: 78 },
    { name: "23x17 Buffer", image: { width: 23, height: 17, data: Buffer.from(small) }, quality: 90 },
    {
      name: "23x17 comments and Exif",
      image: { width: 23, height: 17, data: small, comments: ["first", "zweite é €"], exifBuffer: exif },
      quality: 62,
    },
    {
      name: "23x17 Exif with its header",
      image: {
        width: 23,
        height: 17,
        data: small,
        exifBuffer: new Uint8Array([0x45, 0x78, 0x69, 0x66, 0x00, 0x00, ...exif]),
      },
      quality: 50,
    },
    // What jpeg-js makes of pixels it was not meant to get: the patched encoder must make the same.
    { name: "9x9 data too short", image: { width: 9, height: 9, data: new Uint8Array(40).fill(99) }, quality: 90 },
    {
      name: "8x8 values past a byte",
      image: { width: 8, height: 8, data: Array.from({ length: 256 }, (_, index) => (index * 997) % 2100) },
      quality: 100,
    },
    { name: "0x0", image: { width: 0, height: 0, data: new Uint8Array(0) }, quality: 78 },
  );
  return cases;
}
