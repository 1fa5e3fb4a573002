// A small static server for build/public/ that answers the way the desktop
// host's asset scheme does: query strings are ignored, a miss falls back to
// path + ".html", path + "/index.html" and finally the editor page (status
// 200), and pages carry the host's Content-Security-Policy header.
import { readFileSync } from "node:fs";
import { readFile, stat } from "node:fs/promises";
import { createServer } from "node:http";
import { dirname, extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..");
export const STAGED_ROOT = join(repoRoot, "build", "public");
const CONFIG_PATH = join(repoRoot, "desktop", "quillspan.config.json");
const EDITOR_PAGE = "index.html";
/** Marks responses that fell back to the editor page, so tests can spot wrong names. */
export const FALLBACK_HEADER = "x-quillspan-fallback";

/**
 * The policy the host sends: the configured directives joined with "; ",
 * with the service origins filled in. Throws when the configuration lacks it.
 */
export function contentSecurityPolicy(configPath = CONFIG_PATH) {
  const security = JSON.parse(readFileSync(configPath, "utf8")).app?.security;
  if (!Array.isArray(security?.csp)) throw new Error(`${configPath}: app.security.csp is missing`);
  return security.csp
    .join("; ")
    .replaceAll("{webServiceOrigin}", security.webServiceOrigin ?? "")
    .replaceAll("{stagingServiceOrigin}", security.stagingServiceOrigin ?? "");
}

const TYPES_BY_EXTENSION = {
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".html": "text/html",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".ico": "image/vnd.microsoft.icon",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".jpeg": "image/jpeg",
  ".ttf": "font/ttf",
  ".otf": "font/otf",
  ".wasm": "application/wasm",
  ".txt": "text/plain",
  ".csv": "text/csv",
};

function contentType(requestedPath) {
  const extension = extname(requestedPath).toLowerCase();
  if (extension === "" || extension === ".bin") return "application/octet-stream";
  return TYPES_BY_EXTENSION[extension] ?? "text/html";
}

async function isFile(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

// Maps a served path to a file under the root; null for paths that escape it.
function underRoot(root, relative) {
  const full = normalize(join(root, relative));
  return full === root || full.startsWith(root + sep) ? full : null;
}

async function resolveAsset(root, relative) {
  const candidates = [relative, `${relative}.html`, `${relative}/${EDITOR_PAGE}`];
  for (const candidate of candidates) {
    const full = relative === "" ? null : underRoot(root, candidate);
    if (full && (await isFile(full))) return { file: full, fallback: false };
  }
  const page = join(root, EDITOR_PAGE);
  return (await isFile(page)) ? { file: page, fallback: true } : null;
}

function requestedPath(url) {
  const path = url.split(/[?#]/, 1)[0];
  try {
    return decodeURIComponent(path).replace(/^\/+/, "");
  } catch {
    return path.replace(/^\/+/, "");
  }
}

/**
 * Starts the server on 127.0.0.1. `port` 0 picks a free one.
 * Resolves to {origin, close()}; rejects when the port cannot be bound.
 */
export async function startStaticServer({ root = STAGED_ROOT, port = 0, csp = contentSecurityPolicy() } = {}) {
  const server = createServer(async (request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405).end();
      return;
    }
    const relative = requestedPath(request.url ?? "/");
    const found = await resolveAsset(root, relative);
    if (!found) {
      response.writeHead(500, { "content-type": "text/plain" }).end("asset store: no editor page");
      return;
    }
    const body = await readFile(found.file);
    const headers = { "content-type": contentType(relative || EDITOR_PAGE), "cache-control": "no-store" };
    if (found.file.endsWith(".html")) headers["content-security-policy"] = csp;
    if (found.fallback && relative !== "" && relative !== EDITOR_PAGE) headers[FALLBACK_HEADER] = "1";
    response.writeHead(200, headers);
    response.end(request.method === "HEAD" ? undefined : body);
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });
  const { port: bound } = server.address();
  return {
    origin: `http://127.0.0.1:${bound}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Run directly: serve until stopped, e.g. to look at the page by hand.
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const port = Number(process.env.PORT ?? 0);
  const { origin } = await startStaticServer({ port });
  console.log(`static-server: ${origin}/index.html`);
}
