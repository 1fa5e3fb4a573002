// Which addresses a link may carry: the ones the desktop host hands to the
// system (http, https, mailto, tel). An address typed without a scheme is
// a web address. Pure; imports nothing.

/** The schemes a link may use, lower case without the colon. */
export const LINK_SCHEMES = Object.freeze(["http", "https", "mailto", "tel"]);

// A scheme, unless what follows the colon is a port number (www.example.com:8080).
const SCHEME = /^([a-z][a-z0-9+.-]*):(?!\d)/i;

/**
 * The address to store for the typed `text`: {url} (trimmed; "https://"
 * put before an address without a scheme) or {error} (the message to show)
 * for an empty text or a scheme other than http, https, mailto and tel.
 */
export function normalizeLinkAddress(text) {
  const address = String(text ?? "").trim();
  if (address === "") return { error: "Please enter a URL." };
  const scheme = SCHEME.exec(address)?.[1]?.toLowerCase();
  if (scheme === undefined) return { url: address.startsWith("//") ? `https:${address}` : `https://${address}` };
  if (LINK_SCHEMES.includes(scheme)) return { url: address };
  return {
    error: `Links can only open web, e-mail or phone addresses (http, https, mailto or tel), not "${scheme}:" addresses.`,
  };
}
