// The update service in the real desktop program under Xvfb: checks against
// a local HTTPS server with a self-signed certificate (trusted through the
// test settings file), downloads and installs into a scratch install folder,
// and restarts into the program that the install put there. The page asks
// once after start-up and offers what it finds in the update bar, whose
// Update Now installs and restarts, or shows why it could not.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const CHECK_PATH = "/api/desktop/update/linux/1.0.19?bundle_type={{bundle_type}}";
const PIECE_BYTES = 1024;
const PACKAGE_BYTES = 8 * PIECE_BYTES;
const RESTART_TIMEOUT_MS = 20000;

// Checks in the page and, when an update is offered, downloads and installs
// it; answers the update's fields, the events and the outcome.
const UPDATE = `const update = await window.__QUILLSPAN_HOST__.updater.check();
  if (!update) return { update: null };
  const { rid, available, currentVersion, version, date, body, rawJson } = update;
  const events = [];
  try {
    await update.downloadAndInstall((event) => events.push(event));
    return { update: { rid, available, currentVersion, version, date, body, rawJson }, events, installed: true };
  } catch (error) {
    return { update: { rid, available, currentVersion, version, date, body, rawJson }, events, error };
  }`;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const sameTree = (a, b) => spawnSync("diff", ["-r", a, b], { stdio: "ignore" }).status === 0;

function writeExecutable(path, text) {
  writeFileSync(path, text, { mode: 0o755 });
}

// A self-signed certificate for 127.0.0.1, made with openssl.
function makeCertificate(folder) {
  const key = join(folder, "server.key");
  const cert = join(folder, "server.pem");
  execFileSync("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"], { stdio: "ignore" });
  return { key: readFileSync(key), cert: readFileSync(cert), certFile: cert };
}

// A minisign key pair without a password; `sign` answers a package's
// signature as a manifest carries it (base64 of the signature file).
function makeSigningKey(folder) {
  const pub = join(folder, "update.pub");
  const sec = join(folder, "update.key");
  execFileSync("minisign", ["-G", "-W", "-p", pub, "-s", sec], { stdio: "ignore" });
  return {
    pubkey: readFileSync(pub).toString("base64"),
    sign(file) {
      execFileSync("minisign", ["-S", "-s", sec, "-m", file, "-x", `${file}.minisig`], { stdio: "ignore" });
      return readFileSync(`${file}.minisig`).toString("base64");
    },
  };
}

// Serves the check and the packages; `state.check` decides the check's
// answer: "none" (204) or the manifest held in `state.manifest`.
function startServer(tls, packages, state) {
  const server = createServer({ key: tls.key, cert: tls.cert }, async (request, response) => {
    state.requests.push({ url: request.url, accept: request.headers.accept, agent: request.headers["user-agent"] });
    if (request.url === CHECK_PATH) {
      if (state.check === "none") return response.writeHead(204).end();
      return response.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(state.manifest));
    }
    const bytes = packages[request.url];
    if (!bytes) return response.writeHead(404).end();
    response.writeHead(200, { "content-type": "application/octet-stream", "content-length": bytes.length });
    // In pieces, so that the download reports more than one.
    for (let at = 0; at < bytes.length; at += PIECE_BYTES) {
      response.write(bytes.subarray(at, at + PIECE_BYTES));
      await sleep(20);
    }
    response.end();
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

describe("update service", { timeout: scaled(180000) }, () => {
  let folder;
  let server;
  let driver;
  let session;
  let installDir;
  let before_;
  let release;
  let base;
  let useInstallFolder;
  const state = { check: "none", manifest: null, requests: [] };

  const manifestFor = (path, signature) => ({
    version: "1.0.20",
    notes: "Faster export\nand fixes",
    pub_date: "2026-12-01T10:00:00Z",
    platforms: {
      "darwin-x86_64": { url: `${base}/mac.tar.gz`, signature: "bWFj" },
      "linux-x86_64": { url: `${base}${path}`, signature },
    },
  });

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-update-"));
    const tls = makeCertificate(folder);
    const key = makeSigningKey(folder);

    // The scratch install folder with the old version, and its copy.
    installDir = join(folder, "app");
    before_ = join(folder, "before");
    for (const dir of [installDir, before_]) {
      mkdirSync(join(dir, "data"), { recursive: true });
      writeExecutable(join(dir, "quillspan"), "#!/bin/sh\nexit 0\n");
      writeFileSync(join(dir, "data", "old.txt"), "old version\n");
    }
    // The new version: its program marks that it was started.
    release = join(folder, "release");
    mkdirSync(join(release, "data", "fonts"), { recursive: true });
    writeExecutable(join(release, "quillspan"), '#!/bin/sh\necho started > "$(dirname "$0")/restarted"\n');
    // Random, so that the package stays large enough to come in pieces.
    writeFileSync(join(release, "data", "fonts", "new.bin"), randomBytes(PACKAGE_BYTES));
    const good = join(folder, "good.tar.gz");
    execFileSync("tar", ["-czf", good, "-C", release, "."]);
    const signature = key.sign(good);
    const tampered = Buffer.from(readFileSync(good));
    tampered[tampered.length - 20] ^= 0x01;

    const packages = { "/good.tar.gz": readFileSync(good), "/tampered.tar.gz": tampered };
    server = await startServer(tls, packages, state);
    base = `https://127.0.0.1:${server.address().port}`;
    state.signature = signature;
    state.goodSize = packages["/good.tar.gz"].length;

    // The program started next installs into `dir`.
    useInstallFolder = (dir) => {
      const settings = join(folder, `update-settings-${basename(dir)}.json`);
      writeFileSync(settings, JSON.stringify({
        endpoints: [`${base}/api/desktop/update/{{target}}/{{current_version}}?bundle_type={{bundle_type}}`],
        pubkey: key.pubkey,
        caFile: tls.certFile,
        installDir: dir,
      }));
      process.env.QUILLSPAN_UPDATE_SETTINGS = settings;
    };
    useInstallFolder(installDir);
    ({ driver, session } = await startProgram());
    // The page's own check after start-up; the tests below count their own.
    const deadline = Date.now() + scaled(RESTART_TIMEOUT_MS);
    while (!state.requests.some((request) => request.url === CHECK_PATH) && Date.now() < deadline) await sleep(50);
  });

  test("the page asks once after start-up; no update shows no bar", async () => {
    assert.equal(state.requests.filter((request) => request.url === CHECK_PATH).length, 1);
    await sleep(200);
    assert.equal(await session.execute('return document.getElementById("update-bar")'), null);
  });

  after(async () => {
    await driver?.stop();
    server?.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("no content from the endpoint gives no update", async () => {
    state.check = "none";
    state.requests.length = 0;
    assert.deepEqual(await session.executeAsync(UPDATE), { update: null });
    assert.equal(state.requests.length, 1);
    assert.equal(state.requests[0].url, CHECK_PATH);
    assert.equal(state.requests[0].accept, "application/json");
    assert.match(state.requests[0].agent, /^Quillspan-Updater\//);
  });

  test("a tampered package is refused and the install folder is unchanged", async () => {
    state.check = "update";
    state.manifest = manifestFor("/tampered.tar.gz", state.signature);
    const outcome = await session.executeAsync(UPDATE);
    assert.deepEqual(outcome.update, {
      rid: outcome.update.rid,
      available: true,
      currentVersion: "1.0.19",
      version: "1.0.20",
      date: "2026-12-01T10:00:00Z",
      body: "Faster export\nand fixes",
      rawJson: state.manifest,
    });
    assert.equal(outcome.error, "The update signature does not match the package");
    assert.equal(outcome.events.at(-1).event, "Finished");
    assert.ok(sameTree(before_, installDir), "the install folder changed");
  });

  test("a signed package is downloaded with its events and installed", async () => {
    state.check = "update";
    state.manifest = manifestFor("/good.tar.gz", state.signature);
    state.requests.length = 0;
    const outcome = await session.executeAsync(UPDATE);
    assert.equal(outcome.installed, true, outcome.error);
    const [started, ...rest] = outcome.events;
    const finished = rest.pop();
    assert.deepEqual(started, { event: "Started", data: { contentLength: state.goodSize } });
    assert.deepEqual(finished, { event: "Finished" });
    assert.ok(rest.length > 1, "the download came in several pieces");
    assert.ok(rest.every((event) => event.event === "Progress"));
    assert.equal(rest.reduce((sum, event) => sum + event.data.chunkLength, 0), state.goodSize);
    assert.equal(state.requests.at(-1).accept, "application/octet-stream");
    assert.ok(sameTree(release, installDir), "the install folder does not hold the new version");
  });

  test("restart starts the program that the install put in place", async () => {
    // Called after the script has answered: the program may end before a
    // reply to a script that relaunches it directly could be sent. On a busy
    // machine the program can still replace itself before the driver has
    // read that answer; the marker below is what shows the restart.
    try {
      await session.execute("setTimeout(() => window.__QUILLSPAN_HOST__.process.relaunch(), 200); return true;");
    } catch (error) {
      if (!/Could not parse script result/.test(error.message)) throw error;
    }
    const marker = join(installDir, "restarted");
    const deadline = Date.now() + scaled(RESTART_TIMEOUT_MS);
    while (!existsSync(marker) && Date.now() < deadline) await sleep(100);
    assert.equal(readFileSync(marker, "utf8"), "started\n");
  });

  // A program started against a check that offers `manifest`, installing
  // into a fresh copy of the old version; answers the folder and the session.
  async function startWithOffer(name, manifest) {
    const dir = join(folder, name);
    cpSync(before_, dir, { recursive: true });
    useInstallFolder(dir);
    state.check = "update";
    state.manifest = manifest;
    const started = await startProgram();
    await started.session.waitFor('return document.getElementById("update-bar") !== null', { timeoutMs: scaled(RESTART_TIMEOUT_MS) });
    return { dir, ...started };
  }

  const BAR_STATUS = 'return document.querySelector("#update-bar > span").textContent';
  const CLICK_UPDATE = '[...document.querySelectorAll("#update-bar button")].find((b) => b.textContent === "Update Now").click(); return true;';

  test("the bar's Update Now with a tampered package shows why and changes nothing", async () => {
    const offered = await startWithOffer("bar-tampered", manifestFor("/tampered.tar.gz", state.signature));
    try {
      assert.equal(await offered.session.execute(BAR_STATUS), "Update available: Quillspan 1.0.20");
      await offered.session.execute(CLICK_UPDATE);
      await offered.session.waitFor(`return (${BAR_STATUS.replace("return ", "")}).startsWith("Update failed: ")`,
        { timeoutMs: scaled(RESTART_TIMEOUT_MS) });
      assert.equal(await offered.session.execute(BAR_STATUS), "Update failed: The update signature does not match the package");
      assert.equal(await offered.session.execute('return document.querySelector("#update-bar button").textContent'), "Retry");
      assert.ok(sameTree(before_, offered.dir), "the install folder changed");
    } finally {
      await offered.driver.stop();
    }
  });

  test("the bar's Update Now installs the signed package and restarts into it", async () => {
    const offered = await startWithOffer("bar-good", manifestFor("/good.tar.gz", state.signature));
    try {
      try {
        await offered.session.execute(CLICK_UPDATE);
      } catch (error) {
        if (!/Could not parse script result/.test(error.message)) throw error;
      }
      const marker = join(offered.dir, "restarted");
      const deadline = Date.now() + scaled(RESTART_TIMEOUT_MS);
      while (!existsSync(marker) && Date.now() < deadline) await sleep(100);
      assert.equal(readFileSync(marker, "utf8"), "started\n");
      assert.deepEqual(readFileSync(join(offered.dir, "data", "fonts", "new.bin")),
        readFileSync(join(release, "data", "fonts", "new.bin")));
    } finally {
      await offered.driver.stop().catch(() => {});
    }
  });
});
