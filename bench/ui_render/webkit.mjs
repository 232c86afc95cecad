// Render benchmark in WebKitGTK: `node bench/ui_render/webkit.mjs`. Starts a
// private Xvfb, WebKitWebDriver with Debian's MiniBrowser, serves the
// benchmark page on 127.0.0.1 and prints the same medians as run.mjs.

import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { bundleBenchPage, formatDraw, formatIntake } from "./bundle.mjs";

const MINIBROWSER = process.env.TOLMO_MINIBROWSER || "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const children = [];

function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    children.push(xvfb);
    xvfb.on("error", reject);
    xvfb.stdio[3].once("data", (d) => resolve(`:${d.toString().trim()}`));
  });
}

function listen(server) {
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server.address().port)));
}

async function freePort() {
  const probe = createServer();
  const port = await listen(probe);
  await new Promise((r) => probe.close(r));
  return port;
}

async function webdriver(port, method, path, body) {
  const res = await fetch(`http://127.0.0.1:${port}${path}`, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`webdriver ${method} ${path}: ${JSON.stringify(json.value)}`);
  return json.value;
}

async function waitForDriver(port) {
  for (let i = 0; i < 100; i++) {
    try {
      if ((await webdriver(port, "GET", "/status")).ready) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not become ready within 10 s");
}

async function main() {
  const script = await bundleBenchPage();
  const pageServer = createServer((req, res) => {
    if (req.url === "/bench.js") res.writeHead(200, { "content-type": "text/javascript" }).end(script);
    else res.writeHead(200, { "content-type": "text/html" }).end('<body style="margin:0"><script src="/bench.js"></script></body>');
  });
  const pagePort = await listen(pageServer);
  const display = await startXvfb();
  const driverPort = await freePort();
  children.push(spawn("WebKitWebDriver", [`--port=${driverPort}`], { stdio: "ignore", env: { ...process.env, DISPLAY: display } }));
  await waitForDriver(driverPort);
  const session = await webdriver(driverPort, "POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] } } },
  });
  const base = `/session/${session.sessionId}`;
  try {
    await webdriver(driverPort, "POST", `${base}/window/rect`, { width: 1800, height: 1000 });
    await webdriver(driverPort, "POST", `${base}/url`, { url: `http://127.0.0.1:${pagePort}/` });
    for (const kind of ["webgl2", "2d"]) {
      for (const change of ["full", "row"]) {
        const r = await webdriver(driverPort, "POST", `${base}/execute/sync`, {
          script: "return window.tolmoBench.benchDraw(arguments[0], 50, arguments[1]);",
          args: [kind, change],
        });
        console.log(formatDraw("webkitgtk", kind, change, r));
      }
    }
    const intake = await webdriver(driverPort, "POST", `${base}/execute/async`, {
      script: "const done = arguments[arguments.length - 1]; window.tolmoBench.benchIntake(50).then(done);",
      args: [],
    });
    console.log(formatIntake("webkitgtk", intake));
  } finally {
    await webdriver(driverPort, "DELETE", base).catch(() => {});
    pageServer.close();
  }
}

/** Stops a child and waits for it; one that ignores the request is killed after a second. */
function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const force = setTimeout(() => child.kill("SIGKILL"), 1000);
    child.once("exit", () => {
      clearTimeout(force);
      resolve();
    });
    child.kill();
  });
}

main()
  .catch((err) => {
    console.error("webkit benchmark failed:", err);
    process.exitCode = 1;
  })
  .finally(async () => {
    for (const child of children.reverse()) await stop(child);
  });
