// The shape of a workflow file's JSON, checked on its bytes before they are
// parsed: how deep its arrays and objects nest and how much structure it
// holds outside its texts. A workflow of 1000 steps is a few hundred KB of
// structure and nests a few dozen levels at most, while its texts (pictures
// and merge files as base64) may be long; a file of millions of values or
// of thousands of levels would make the parser hold gigabytes or overflow
// its stack, so it is refused after reading only as far as the bound.

/** Deepest nesting of arrays and objects a workflow file may have (its steps' configurations nest at most 32 deep). */
export const MAX_WORKFLOW_JSON_DEPTH = 40;
/** Most bytes of structure outside texts, each text counted as 16 bytes. */
export const MAX_WORKFLOW_STRUCTURE_BYTES = 4 * 1024 * 1024;
const TEXT_COST = 16;
const CHUNK_BYTES = 1024 * 1024;
const QUOTE = 0x22,
  BACKSLASH = 0x5c,
  OPEN_BRACE = 0x7b,
  OPEN_BRACKET = 0x5b,
  CLOSE_BRACE = 0x7d,
  CLOSE_BRACKET = 0x5d;

export const TOO_DEEP_MESSAGE = `The file nests its values more than ${MAX_WORKFLOW_JSON_DEPTH} levels deep, deeper than a workflow can.`;
export const TOO_MUCH_STRUCTURE_MESSAGE =
  "The file holds more than 4 MiB of values besides its texts, far more than a workflow of 1000 steps.";

/** A checker fed the file's bytes in order; `feed` throws at the first bound passed. */
export function workflowShapeChecker() {
  let depth = 0;
  let structure = 0;
  let inText = false;
  let escaped = false;
  return {
    feed(bytes) {
      for (let index = 0; index < bytes.length; index++) {
        const byte = bytes[index];
        if (inText) {
          if (escaped) escaped = false;
          else if (byte === BACKSLASH) escaped = true;
          else if (byte === QUOTE) inText = false;
          continue;
        }
        if (byte === QUOTE) {
          inText = true;
          structure += TEXT_COST;
        } else {
          structure++;
          if (byte === OPEN_BRACE || byte === OPEN_BRACKET) {
            if (++depth > MAX_WORKFLOW_JSON_DEPTH) throw new Error(TOO_DEEP_MESSAGE);
          } else if (byte === CLOSE_BRACE || byte === CLOSE_BRACKET) depth--;
        }
        if (structure > MAX_WORKFLOW_STRUCTURE_BYTES) throw new Error(TOO_MUCH_STRUCTURE_MESSAGE);
      }
    },
  };
}

/**
 * The text of the workflow file `file` once its bytes passed the shape
 * check, read one slice at a time so that a refused file is never held
 * whole. A file-like value without `slice` is read as text and checked.
 */
export async function readCheckedWorkflowText(file) {
  const checker = workflowShapeChecker();
  if (typeof file.slice !== "function") {
    const text = await file.text();
    checker.feed(new TextEncoder().encode(text));
    return text;
  }
  for (let start = 0; start < file.size; start += CHUNK_BYTES) {
    checker.feed(new Uint8Array(await file.slice(start, start + CHUNK_BYTES).arrayBuffer()));
  }
  return file.text();
}
