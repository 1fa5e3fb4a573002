// The one budget of a whole read of a protected file: how much memory the
// reader may hold besides the file's own bytes (a multiple of the file's
// size and a fixed amount) and how long it may work (a fixed time and some
// seconds per megabyte). Past either, the file is refused with a sentence
// that names what was too large. Time spent waiting for the user (the
// password prompt) is not counted: the clock runs only between start and stop.

/** A file that the reader refuses, with the reason. */
export class PdfReadError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "PdfReadError";
  }
}

/** How much a read may hold and how long it may work. */
export interface BudgetLimits {
  /** Bytes held at most, as a multiple of the file's size... */
  memoryPerFileByte: number;
  /** ...plus this many bytes. */
  memoryFixedBytes: number;
  /** Milliseconds of work at most, per MiB of the file... */
  msPerMebibyte: number;
  /** ...plus this many. */
  fixedMs: number;
}

export const DEFAULT_BUDGET_LIMITS: BudgetLimits = Object.freeze({
  memoryPerFileByte: 4,
  memoryFixedBytes: 64 * 1024 * 1024,
  msPerMebibyte: 3000,
  fixedMs: 5000,
});

/** Where the read is: its phase and how far into it (0 to 1). */
export interface ReadProgress {
  phase: "reading" | "decrypting";
  fraction: number;
}

export interface BudgetOptions {
  limits?: Partial<BudgetLimits>;
  now?: () => number;
  onProgress?: (progress: ReadProgress) => void;
}

const MEBIBYTE = 1024 * 1024;
// The clock is read once every this many work units.
const CLOCK_EVERY = 1 << 14;
// Progress is reported at most this often (ms).
const PROGRESS_EVERY_MS = 100;

const mebibytes = (bytes: number): string => `${Math.ceil(bytes / MEBIBYTE)} MiB`;

export class ReadBudget {
  readonly maxHeldBytes: number;
  readonly maxMs: number;
  private held = 0;
  private peak = 0;
  private spentMs = 0;
  private startedAt: number | null = null;
  private work = 0;
  private lastProgressAt = -Infinity;
  private readonly bounds: BudgetLimits;
  private readonly now: () => number;
  private readonly onProgress?: (progress: ReadProgress) => void;
  private progress: ReadProgress = { phase: "reading", fraction: 0 };

  constructor(
    readonly fileBytes: number,
    { limits = {}, now = () => performance.now(), onProgress }: BudgetOptions = {},
  ) {
    const bounds = { ...DEFAULT_BUDGET_LIMITS, ...limits };
    this.bounds = bounds;
    this.maxHeldBytes = bounds.memoryPerFileByte * fileBytes + bounds.memoryFixedBytes;
    this.maxMs = bounds.fixedMs + (bounds.msPerMebibyte * fileBytes) / MEBIBYTE;
    this.now = now;
    this.onProgress = onProgress;
  }

  /** The most bytes held at once so far (the reader's own estimate). */
  get peakBytes(): number {
    return this.peak;
  }

  /** Milliseconds of work counted so far. */
  get elapsedMs(): number {
    return this.spentMs + (this.startedAt === null ? 0 : this.now() - this.startedAt);
  }

  /** Starts the clock; answers false when it was already running (then the caller leaves it running). */
  start(): boolean {
    if (this.startedAt !== null) return false;
    this.startedAt = this.now();
    return true;
  }

  stop(): void {
    if (this.startedAt === null) return;
    this.spentMs += this.now() - this.startedAt;
    this.startedAt = null;
  }

  /** Counts `bytes` more held for `what` (plural noun: "the file's objects"); refuses past the bound. */
  hold(bytes: number, what: string): void {
    this.held += bytes;
    if (this.held > this.peak) this.peak = this.held;
    if (this.held > this.maxHeldBytes) {
      throw new PdfReadError(
        `The file is too large to read: ${what} would take more than ${mebibytes(this.maxHeldBytes)} of memory ` +
          `(${this.bounds.memoryPerFileByte} times the file's size and ${mebibytes(this.bounds.memoryFixedBytes)}).`,
      );
    }
  }

  release(bytes: number): void {
    this.held = Math.max(0, this.held - bytes);
  }

  /** Counts `units` of work (about one value or one word each); refuses once the time is spent. */
  step(units = 1): void {
    this.work += units;
    if (this.work < CLOCK_EVERY) return;
    this.work = 0;
    this.checkClock();
  }

  /** Sets where the read is; reported at most every 100 ms, when the clock is read. */
  setProgress(phase: ReadProgress["phase"], fraction: number): void {
    this.progress.phase = phase;
    this.progress.fraction = fraction;
  }

  private checkClock(): void {
    const elapsed = this.elapsedMs;
    if (elapsed > this.maxMs) {
      throw new PdfReadError(
        `The file takes too long to read: its structure needed more than ${Math.round(this.maxMs / 1000)} s ` +
          `of work, the most allowed for a file of ${mebibytes(this.fileBytes)}.`,
      );
    }
    if (this.onProgress && elapsed - this.lastProgressAt >= PROGRESS_EVERY_MS) {
      this.lastProgressAt = elapsed;
      this.onProgress({ ...this.progress });
    }
  }
}
