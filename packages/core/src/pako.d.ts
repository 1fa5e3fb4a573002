// The part of pako's API the engines use (the package ships no types).
declare module "pako" {
  export interface InflateOptions {
    raw?: boolean;
    chunkSize?: number;
  }
  export class Inflate {
    constructor(options?: InflateOptions);
    push(data: Uint8Array, flushMode?: boolean | number): boolean;
    onData(chunk: Uint8Array): void;
    ended: boolean;
    err: number;
    msg: string;
  }
  export interface DeflateOptions {
    level?: number;
    windowBits?: number;
    memLevel?: number;
  }
  /** Compresses to the zlib format. */
  export function deflate(data: Uint8Array, options?: DeflateOptions): Uint8Array;
}
