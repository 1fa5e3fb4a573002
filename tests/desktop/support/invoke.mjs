// Calls the page's `invoke` and answers { ok } or { error } with the exact
// rejection. A resolved value crosses WebDriver as JSON text and is parsed
// here, because WebDriver's own serialisation does not keep object key order
// and the order of an answer's keys is part of what the tests check.
const INVOKE_AS_TEXT = `try {
    const value = await window.__QUILLSPAN_HOST__.core.invoke(args[0], args[1]);
    return { ok: JSON.stringify(value === undefined ? null : value) };
  } catch (error) {
    return { error };
  }`;

export async function invokeCommand(session, name, args = {}) {
  const outcome = await session.executeAsync(INVOKE_AS_TEXT, [name, args]);
  return "ok" in outcome ? { ok: JSON.parse(outcome.ok) } : outcome;
}
