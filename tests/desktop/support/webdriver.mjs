// A small W3C WebDriver client for WebKitWebDriver, which drives the real
// desktop program: the driver starts the binary, the binary hands the
// driver its main view, and the session speaks to the page in it.
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { scaled } from "../../support/timing.mjs";

const DRIVER = "/usr/bin/WebKitWebDriver";
// Limits before scaling with the machine's speed (tests/support/timing.mjs).
const START_TIMEOUT_MS = 20000;
const CLOSE_TIMEOUT_MS = 10000; // a wedged program must not hold up the suite
const STOP_GRACE_MS = 5000;
const WAIT_TIMEOUT_MS = 10000;
const SCRIPT_TIMEOUT_MS = 30000; // a page script of executeAsync

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The program's web and network processes may still write their caches for a
// moment after the program ends, so removal is retried for a few seconds.
export async function removeWhenReleased(path) {
  for (let attempt = 0; ; attempt++) {
    try {
      rmSync(path, { recursive: true, force: true });
      return;
    } catch (error) {
      if (attempt >= 50) throw error;
      await sleep(100);
    }
  }
}

// How many processes of process group `group` are running. Zombies do not
// count: where nothing reaps orphans they would stay listed forever.
function liveGroupMembers(group) {
  let count = 0;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "latin1");
    } catch {
      continue; // ended while we looked
    }
    // "pid (comm) state ppid pgrp ...": comm may hold blanks and parentheses.
    const [state, , pgrp] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (Number(pgrp) === group && state !== "Z") count++;
  }
  return count;
}

// One running WebKitWebDriver process with its own data folders, so a test
// starts from an empty store unless it reuses `home` on purpose. `args` are
// passed to the program on its command line and `env` added to its
// environment; the folders of `removeOnStop` are removed by stop(), after
// the program has let go of them.
export class DesktopDriver {
  static async start({ binary, home, args = [], env = {}, removeOnStop = [] } = {}) {
    const driver = new DesktopDriver();
    driver.args = args;
    driver.removeOnStop = removeOnStop;
    driver.binary = binary ?? process.env.QUILLSPAN_BINARY;
    if (!driver.binary) throw new Error("QUILLSPAN_BINARY is not set");
    driver.ownsHome = !home;
    driver.home = home ?? mkdtempSync(join(tmpdir(), "quillspan-desktop-"));
    driver.port = await freePort();
    driver.output = "";
    driver.sessions = new Set(); // open sessions, closed by stop()
    driver.process = spawn(DRIVER, [`--port=${driver.port}`, "--host=127.0.0.1"], {
      env: {
        ...process.env,
        ...env,
        HOME: driver.home,
        XDG_DATA_HOME: join(driver.home, "data"),
        XDG_CACHE_HOME: join(driver.home, "cache"),
        XDG_CONFIG_HOME: join(driver.home, "config"),
      },
      stdio: ["ignore", "pipe", "pipe"],
      // Its own process group: the program it starts belongs to it, so stop()
      // can end both even when a failed test left the session open.
      detached: true,
    });
    const collect = (chunk) => (driver.output += chunk.toString());
    driver.process.stdout.on("data", collect);
    driver.process.stderr.on("data", collect);
    await driver.waitReady();
    return driver;
  }

  get base() {
    return `http://127.0.0.1:${this.port}`;
  }

  async waitReady() {
    const deadline = Date.now() + scaled(START_TIMEOUT_MS);
    while (Date.now() < deadline) {
      try {
        const answer = await fetch(`${this.base}/status`);
        if (answer.ok) return;
      } catch {
        // not listening yet
      }
      await sleep(100);
    }
    throw new Error(`WebKitWebDriver did not start:\n${this.output}`);
  }

  async request(method, path, body, { timeoutMs } = {}) {
    const answer = await fetch(`${this.base}${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: timeoutMs ? AbortSignal.timeout(timeoutMs) : undefined,
    });
    const data = await answer.json();
    if (!answer.ok) {
      const error = new Error(`${method} ${path}: ${data.value?.error}: ${data.value?.message}`);
      error.webdriver = data.value;
      throw error;
    }
    return data.value;
  }

  // Starts the program and opens a session on its main view.
  async newSession() {
    const value = await this.request("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": { binary: this.binary, args: this.args },
          // WebDriver's own 30 s limit of a page script, stretched like the suites' limits.
          timeouts: { script: scaled(SCRIPT_TIMEOUT_MS) },
        },
      },
    });
    const session = new DesktopSession(this, value.sessionId);
    this.sessions.add(session);
    return session;
  }

  // Closes the sessions still open, ends the driver, then gives the rest of
  // its process group (the program and its web processes, which may still be
  // writing their stores) a grace period to end on their own before killing
  // what is left, and lets go of their output: a failed test cannot leave
  // the program running.
  async stop() {
    for (const session of [...this.sessions]) await session.close().catch(() => this.sessions.delete(session));
    const group = this.process.pid;
    const groupAlive = () => liveGroupMembers(group) > 0;
    const exited = new Promise((resolve) =>
      this.process.exitCode !== null || this.process.signalCode !== null
        ? resolve()
        : this.process.once("exit", resolve),
    );
    this.process.kill("SIGTERM");
    await exited;
    const deadline = Date.now() + scaled(STOP_GRACE_MS);
    while (groupAlive() && Date.now() < deadline) await sleep(100);
    if (groupAlive()) process.kill(-group, "SIGKILL");
    this.process.stdout.destroy();
    this.process.stderr.destroy();
    if (this.ownsHome) await removeWhenReleased(this.home);
    for (const folder of this.removeOnStop) await removeWhenReleased(folder);
  }
}

export class DesktopSession {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }

  command(method, path, body, options) {
    return this.driver.request(method, `/session/${this.id}${path}`, body, options);
  }

  url() {
    return this.command("GET", "/url");
  }

  navigate(url) {
    return this.command("POST", "/url", { url });
  }

  title() {
    return this.command("GET", "/title");
  }

  // Runs `script` (a function body) in the page; `return` gives the result.
  execute(script, args = []) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  // Runs an async function body in the page and waits for its promise.
  executeAsync(body, args = []) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`;
    return this.command("POST", "/execute/async", { script, args }).then((result) => {
      if (!result.ok) throw new Error(result.error);
      return result.value;
    });
  }

  // Polls `body` until it returns a truthy value; `timeoutMs` is stretched
  // with the machine's speed.
  async waitFor(body, { timeoutMs = WAIT_TIMEOUT_MS } = {}) {
    const deadline = Date.now() + scaled(timeoutMs);
    let last;
    while (Date.now() < deadline) {
      last = await this.execute(body);
      if (last) return last;
      await sleep(100);
    }
    throw new Error(`timed out waiting for: ${body} (last: ${JSON.stringify(last)})`);
  }

  windowRect() {
    return this.command("GET", "/window/rect");
  }

  setWindowRect(rect) {
    return this.command("POST", "/window/rect", rect);
  }

  // Ends the session, which closes the program. The driver may answer "no
  // such window" when the program's window is already gone.
  async close() {
    try {
      await this.command("DELETE", "", undefined, { timeoutMs: scaled(CLOSE_TIMEOUT_MS) });
    } catch (error) {
      if (error.webdriver?.error !== "no such window") throw error;
    }
    this.driver.sessions.delete(this);
  }
}
