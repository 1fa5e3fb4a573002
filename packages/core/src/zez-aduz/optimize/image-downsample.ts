// Target sizes and the box filter that makes images smaller.

/** The target size for a larger-side limit; `downsampled` false when the size stays. */
export function computeTargetDimensions(
  width: number,
  height: number,
  limit: number | null,
): { width: number; height: number; downsampled: boolean } {
  const larger = Math.max(width, height);
  if (limit === null || larger <= limit) return { width, height, downsampled: false };
  const scale = limit / larger;
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
    downsampled: true,
  };
}

/**
 * Box filter of `channels`-byte pixels: target pixel (x, y) averages the
 * source rows from floor(y H / h) up to but excluding max(that + 1,
 * floor((y + 1) H / h)), the columns likewise, each channel rounded to the
 * nearest integer. Equal sizes give a copy. Written to `into` when given
 * (exactly the target's bytes, every one overwritten), else to a new array.
 */
function downsampleBox(
  pixels: Uint8Array,
  width: number,
  height: number,
  targetWidth: number,
  targetHeight: number,
  channels: number,
  into?: Uint8Array,
): Uint8Array {
  const length = targetWidth * targetHeight * channels;
  if (into && into.length !== length)
    throw new RangeError(`A ${targetWidth} x ${targetHeight} image needs ${length} bytes.`);
  if (width === targetWidth && height === targetHeight) {
    if (!into) return pixels.slice();
    into.set(pixels.subarray(0, length));
    return into;
  }
  const output = into ?? new Uint8Array(length);
  const columnStart = new Int32Array(targetWidth);
  const columnEnd = new Int32Array(targetWidth);
  for (let x = 0; x < targetWidth; x += 1) {
    columnStart[x] = Math.floor((x * width) / targetWidth);
    columnEnd[x] = Math.max(columnStart[x] + 1, Math.floor(((x + 1) * width) / targetWidth));
  }
  const sums = new Float64Array(channels);
  for (let y = 0; y < targetHeight; y += 1) {
    const rowStart = Math.floor((y * height) / targetHeight);
    const rowEnd = Math.max(rowStart + 1, Math.floor(((y + 1) * height) / targetHeight));
    for (let x = 0; x < targetWidth; x += 1) {
      sums.fill(0);
      for (let row = rowStart; row < rowEnd; row += 1) {
        let at = (row * width + columnStart[x]) * channels;
        for (let column = columnStart[x]; column < columnEnd[x]; column += 1) {
          for (let channel = 0; channel < channels; channel += 1) sums[channel] += pixels[at + channel];
          at += channels;
        }
      }
      const count = (rowEnd - rowStart) * (columnEnd[x] - columnStart[x]);
      const out = (y * targetWidth + x) * channels;
      for (let channel = 0; channel < channels; channel += 1) output[out + channel] = Math.round(sums[channel] / count);
    }
  }
  return output;
}

/** RGB pixels (three bytes each) box-filtered to the target size, into `into` when given. */
export function downsampleRgbImage(
  rgb: Uint8Array,
  width: number,
  height: number,
  targetWidth: number,
  targetHeight: number,
  into?: Uint8Array,
): Uint8Array {
  return downsampleBox(rgb, width, height, targetWidth, targetHeight, 3, into);
}

/** One-byte pixels (gray, soft masks) box-filtered to the target size. */
export function downsampleGrayImage(
  gray: Uint8Array,
  width: number,
  height: number,
  targetWidth: number,
  targetHeight: number,
): Uint8Array {
  return downsampleBox(gray, width, height, targetWidth, targetHeight, 1);
}
