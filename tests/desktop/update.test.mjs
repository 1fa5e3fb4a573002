// The update service in the real desktop program under Xvfb: checks against
// a local HTTPS server with a self-signed certificate (trusted through the
// test settings file), downloads and installs into a scratch install folder,
// and restarts into the program that the install put there. The page asks
// once after start-up and offers what it finds in the update bar, whose
// Update Now installs and restarts, or shows why it could not.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import {
  copyFileSync,
  cpSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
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
// Limits the program is started with: short enough that the refusals below
// need not wait long, the package ceiling low enough to be reached quickly.
const STALL_SECONDS = 3;
const PACKAGE_MAX_BYTES = 256 * 1024 * 1024;
const MIB = 1024 * 1024;
const sameTree = (a, b) => spawnSync("diff", ["-r", a, b], { stdio: "ignore" }).status === 0;

// Resident memory of the program's UI process (the one the driver started,
// named after the binary), in bytes.
function programMemory() {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const text = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(text.slice(text.lastIndexOf(")") + 2).split(" ")[1]);
      const name = text.slice(text.indexOf("(") + 1, text.lastIndexOf(")"));
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push({ pid: Number(entry), name });
    } catch {
      // The process ended while it was read.
    }
  }
  const stack = [process.pid];
  while (stack.length) {
    for (const child of children.get(stack.pop()) ?? []) {
      if (child.name === "quillspan") {
        const status = readFileSync(`/proc/${child.pid}/status`, "utf8");
        return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) * 1024;
      }
      stack.push(child.pid);
    }
  }
  throw new Error("the program's process was not found");
}

function writeExecutable(path, text) {
  writeFileSync(path, text, { mode: 0o755 });
}

// A self-signed certificate for 127.0.0.1, made with openssl.
function makeCertificate(folder) {
  const key = join(folder, "server.key");
  const cert = join(folder, "server.pem");
  execFileSync(
    "openssl",
    [
      "req",
      "-x509",
      "-newkey",
      "rsa:2048",
      "-nodes",
      "-keyout",
      key,
      "-out",
      cert,
      "-days",
      "1",
      "-subj",
      "/CN=127.0.0.1",
      "-addext",
      "subjectAltName=IP:127.0.0.1",
    ],
    { stdio: "ignore" },
  );
  return { key: readFileSync(key), cert: readFileSync(cert), certFile: cert };
}

// A minisign key pair without a password; `sign` answers a package's
// signature as a manifest carries it (base64 of the signature file), with
// minisign's default trusted comment or `comment`.
function makeSigningKey(folder) {
  const pub = join(folder, "update.pub");
  const sec = join(folder, "update.key");
  execFileSync("minisign", ["-G", "-W", "-p", pub, "-s", sec], { stdio: "ignore" });
  return {
    pubkey: readFileSync(pub).toString("base64"),
    sign(file, comment) {
      const trusted = comment ? ["-t", comment] : [];
      execFileSync("minisign", ["-S", "-s", sec, ...trusted, "-m", file, "-x", `${file}.minisig`], { stdio: "ignore" });
      return readFileSync(`${file}.minisig`).toString("base64");
    },
  };
}

// Serves the check and the packages; `state.check` decides the check's
// answer: "none" (204), "stall" (headers, then nothing) or the manifest held
// in `state.manifest`. Besides the packages it serves "/huge.tar.gz", which
// announces 2 GiB, "/endless.tar.gz", which sends without end and without a
// length, and "/stall.tar.gz", which stops after its headers.
function startServer(tls, packages, state) {
  const server = createServer({ key: tls.key, cert: tls.cert }, async (request, response) => {
    state.requests.push({ url: request.url, accept: request.headers.accept, agent: request.headers["user-agent"] });
    if (request.url === CHECK_PATH) {
      if (state.check === "none") return response.writeHead(204).end();
      if (state.check === "stall")
        return response.writeHead(200, { "content-type": "application/json" }).flushHeaders();
      return response.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(state.manifest));
    }
    if (request.url === "/stall.tar.gz") return response.writeHead(200).flushHeaders();
    if (request.url === "/huge.tar.gz" || request.url === "/endless.tar.gz") {
      const headers = { "content-type": "application/octet-stream" };
      if (request.url === "/huge.tar.gz") headers["content-length"] = 2 * 1024 * MIB;
      response.writeHead(200, headers);
      const block = Buffer.alloc(MIB, 7);
      let sent = 0;
      while (!response.destroyed && sent < 2 * 1024 * MIB) {
        if (!response.write(block))
          await new Promise((resolve) => response.once("drain", resolve).once("close", resolve));
        sent += block.length;
      }
      state.sent = sent;
      return response.end();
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
      writeFileSync(join(dir, "VERSION"), "1.0.19\n");
      writeFileSync(join(dir, "APP_ID"), "com.quillspan.app\n");
    }
    // The new version: its program marks that it was started.
    release = join(folder, "release");
    mkdirSync(join(release, "data", "fonts"), { recursive: true });
    writeExecutable(join(release, "quillspan"), '#!/bin/sh\necho started > "$(dirname "$0")/restarted"\n');
    // Random, so that the package stays large enough to come in pieces.
    writeFileSync(join(release, "data", "fonts", "new.bin"), randomBytes(PACKAGE_BYTES));
    writeFileSync(join(release, "VERSION"), "1.0.20\n");
    writeFileSync(join(release, "APP_ID"), "com.quillspan.app\n");
    const good = join(folder, "good.tar.gz");
    execFileSync("tar", ["-czf", good, "-C", release, "."]);
    const signature = key.sign(good, "quillspan 1.0.20 linux-x86_64");
    const tampered = Buffer.from(readFileSync(good));
    tampered[tampered.length - 20] ^= 0x01;
    // The same package signed as meant for another platform.
    const otherPlatform = join(folder, "other-platform.tar.gz");
    cpSync(good, otherPlatform);
    state.otherPlatformSignature = key.sign(otherPlatform, "quillspan 1.0.20 darwin-x86_64");
    // The same package signed as version 99.0.0, and signed with minisign's
    // default comment, which names neither version nor platform.
    const mislabelled = join(folder, "mislabelled.tar.gz");
    cpSync(good, mislabelled);
    state.mislabelledSignature = key.sign(mislabelled, "quillspan 99.0.0 linux-x86_64");
    const unnamed = join(folder, "unnamed.tar.gz");
    cpSync(good, unnamed);
    state.unnamedSignature = key.sign(unnamed);

    const packages = {
      "/good.tar.gz": readFileSync(good),
      "/tampered.tar.gz": tampered,
      "/other-platform.tar.gz": readFileSync(otherPlatform),
      "/mislabelled.tar.gz": readFileSync(mislabelled),
      "/unnamed.tar.gz": readFileSync(unnamed),
    };
    server = await startServer(tls, packages, state);
    base = `https://127.0.0.1:${server.address().port}`;
    state.signature = signature;
    state.goodSize = packages["/good.tar.gz"].length;

    // The program started next installs into `dir` (or, when it is null,
    // into the folder it was started from).
    useInstallFolder = (dir, name = basename(dir)) => {
      const settings = join(folder, `update-settings-${name}.json`);
      writeFileSync(
        settings,
        JSON.stringify({
          endpoints: [`${base}/api/desktop/update/{{target}}/{{current_version}}?bundle_type={{bundle_type}}`],
          pubkey: key.pubkey,
          caFile: tls.certFile,
          ...(dir ? { installDir: dir } : {}),
          stallSeconds: STALL_SECONDS,
          packageMaxBytes: PACKAGE_MAX_BYTES,
        }),
      );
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

  // Answers the page's update outcome for a manifest whose linux entry
  // points at `path` with `signature`.
  async function offer(path, signature, version = "1.0.20") {
    state.check = "update";
    state.manifest = { ...manifestFor(path, signature), version };
    return session.executeAsync(UPDATE);
  }

  test("the version inside the signed package must be the one offered", async () => {
    const outcome = await offer("/mislabelled.tar.gz", state.mislabelledSignature, "99.0.0");
    assert.equal(outcome.error, "The update package is version 1.0.20, not the offered version 99.0.0");
    assert.ok(sameTree(before_, installDir), "the install folder changed");
  });

  test("a package signed for another platform is refused", async () => {
    const outcome = await offer("/other-platform.tar.gz", state.otherPlatformSignature);
    assert.equal(outcome.error, "The update package is signed for the platform darwin-x86_64, not linux-x86_64");
    assert.ok(sameTree(before_, installDir), "the install folder changed");
  });

  test("a package signed with minisign's default trusted comment is refused", async () => {
    const outcome = await offer("/unnamed.tar.gz", state.unnamedSignature);
    assert.equal(
      outcome.error,
      "The update signature's trusted comment does not name the version and the platform: " +
        'it must read "quillspan 1.0.20 linux-x86_64"',
    );
    assert.ok(sameTree(before_, installDir), "the install folder changed");
  });

  test("a package over the size limit is refused, announced or not, and is never held in memory", async () => {
    const limit = "The update package is larger than the limit of 256 MiB";
    const huge = await offer("/huge.tar.gz", state.signature);
    assert.equal(huge.error, limit);
    assert.deepEqual(huge.events, [], "refused on its announced length, before it started");

    const before = programMemory();
    const endless = await offer("/endless.tar.gz", state.signature);
    const grown = programMemory() - before;
    assert.equal(endless.error, limit);
    assert.equal(
      endless.events.reduce((sum, event) => sum + (event.data?.chunkLength ?? 0), 0) <= PACKAGE_MAX_BYTES,
      true,
    );
    assert.ok(grown < 100 * MIB, `the program grew by ${Math.round(grown / MIB)} MiB`);
    assert.ok(sameTree(before_, installDir), "the install folder changed");
  });

  test("a server that stalls ends the download and the check with an error, and the next check runs", async () => {
    const stalled = await offer("/stall.tar.gz", state.signature);
    assert.match(stalled.error, /too slow|timed out|timeout/i);
    state.check = "stall";
    const check = await session.executeAsync(`try {
        await window.__QUILLSPAN_HOST__.updater.check();
        return { checked: true };
      } catch (error) {
        return { error: String(error) };
      }`);
    assert.match(check.error ?? "", /too slow|timed out|timeout/i);
    state.check = "none";
    assert.deepEqual(await session.executeAsync(UPDATE), { update: null });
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
    assert.equal(
      rest.reduce((sum, event) => sum + event.data.chunkLength, 0),
      state.goodSize,
    );
    assert.equal(state.requests.at(-1).accept, "application/octet-stream");
    assert.ok(sameTree(release, installDir), "the install folder does not hold the new version");
  });

  test("an older signed package replayed after an install is refused", async () => {
    // The same 1.0.20 package again: newer than the program still running,
    // but not than what was installed.
    const outcome = await offer("/good.tar.gz", state.signature);
    assert.equal(
      outcome.error,
      "The update package's version 1.0.20 is not newer than version 1.0.20, installed before",
    );
    assert.ok(sameTree(release, installDir), "the installed version changed");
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
    await started.session.waitFor('return document.getElementById("update-bar") !== null', {
      timeoutMs: scaled(RESTART_TIMEOUT_MS),
    });
    return { dir, ...started };
  }

  const BAR_STATUS = 'return document.querySelector("#update-bar > span").textContent';
  const CLICK_UPDATE =
    '[...document.querySelectorAll("#update-bar button")].find((b) => b.textContent === "Update Now").click(); return true;';

  test("the bar's Update Now with a tampered package shows why and changes nothing", async () => {
    const offered = await startWithOffer("bar-tampered", manifestFor("/tampered.tar.gz", state.signature));
    try {
      assert.equal(await offered.session.execute(BAR_STATUS), "Update available: Quillspan 1.0.20");
      await offered.session.execute(CLICK_UPDATE);
      await offered.session.waitFor(`return (${BAR_STATUS.replace("return ", "")}).startsWith("Update failed: ")`, {
        timeoutMs: scaled(RESTART_TIMEOUT_MS),
      });
      assert.equal(
        await offered.session.execute(BAR_STATUS),
        "Update failed: The update signature does not match the package",
      );
      assert.equal(
        await offered.session.execute('return document.querySelector("#update-bar button").textContent'),
        "Retry",
      );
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
      assert.deepEqual(
        readFileSync(join(offered.dir, "data", "fonts", "new.bin")),
        readFileSync(join(release, "data", "fonts", "new.bin")),
      );
    } finally {
      await offered.driver.stop().catch(() => {});
    }
  });

  test("a program copied into a folder of other files refuses the update and every file stays", async () => {
    // The folder holds the program beside other files and no APP_ID: it is
    // not the application's own, so nothing in it may be replaced.
    const loose = join(folder, "loose");
    mkdirSync(loose);
    copyFileSync(process.env.QUILLSPAN_BINARY, join(loose, "quillspan"));
    writeExecutable(join(loose, "my-other-tool"), "#!/bin/sh\nexit 0\n");
    writeFileSync(join(loose, "notes.txt"), "my notes\n");
    const copy = join(folder, "loose-before");
    cpSync(loose, copy, { recursive: true });
    useInstallFolder(null, "loose");
    state.check = "update";
    state.manifest = manifestFor("/good.tar.gz", state.signature);
    const binary = process.env.QUILLSPAN_BINARY;
    process.env.QUILLSPAN_BINARY = join(loose, "quillspan");
    let started;
    try {
      started = await startProgram();
    } finally {
      process.env.QUILLSPAN_BINARY = binary;
    }
    try {
      await started.session.waitFor('return document.getElementById("update-bar") !== null', {
        timeoutMs: scaled(RESTART_TIMEOUT_MS),
      });
      await started.session.execute(CLICK_UPDATE);
      await started.session.waitFor(`return (${BAR_STATUS.replace("return ", "")}).startsWith("Update failed: ")`, {
        timeoutMs: scaled(RESTART_TIMEOUT_MS),
      });
      const status = await started.session.execute(BAR_STATUS);
      assert.ok(
        status.startsWith(
          `Update failed: Cannot install the update: ${loose} is not an install folder of com.quillspan.app`,
        ),
        status,
      );
      assert.ok(sameTree(copy, loose), "a file in the program's folder changed");
    } finally {
      await started.driver.stop().catch(() => {});
    }
  });
});
