// Shared pieces of the page tests: the panel server of page_server.cpp, the
// machine's Chromium driven by playwright-core, and helpers to steer both.
// Every request that is not for the panel server is stubbed or refused, so
// nothing leaves the machine.

import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { after, before } from 'node:test';

const sourceDir = process.env.VORLINK_SOURCE_DIR;
const serverBinary = process.env.VORLINK_PAGE_SERVER;

let playwright;
try {
  playwright = await import('playwright-core');
} catch {
  console.log('playwright-core is not installed (tools/install-page-tests.sh): page tests skipped');
  process.exit(77);
}

export const chromiumPath = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => existsSync(p));
if (!chromiumPath || !serverBinary || !sourceDir) {
  console.log('chromium or the page server is missing: page tests skipped');
  process.exit(77);
}

export const fixturesDir = path.join(sourceDir, 'tests', 'pages', 'fixtures');
export const captureDir = path.join(process.env.VORLINK_REAL_FIXTURES || path.join(sourceDir, 'tests', 'data', 'real'),
  '2026-05-16-hn10');

// Starts the panel server; resolves to { url, control helpers, stop }.
export async function startPanel() {
  const child = spawn(serverBinary, [path.join(sourceDir, 'data'), fixturesDir, captureDir], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const firstLine = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', resolve);
    child.once('exit', (code) => reject(new Error(`page server exited with ${code}`)));
  });
  const ports = JSON.parse(firstLine);
  const control = `http://127.0.0.1:${ports.control}`;
  async function put(route, body) {
    const reply = await fetch(control + route, { method: 'PUT', body: JSON.stringify(body) });
    if (!reply.ok) throw new Error(`PUT ${route}: ${await reply.text()}`);
  }
  return {
    url: `http://127.0.0.1:${ports.panel}`,
    port: ports.panel,
    setStatus: (status) => put('/status', status),
    setMatch: (match) => put('/match', match),
    setHud: (guide) => put('/hud', guide),
    realMatch: async () => (await fetch(control + '/match/real')).json(),
    commands: async () => (await fetch(control + '/commands')).json(),
    refreshRequested: async () => (await (await fetch(control + '/refresh')).json()).requested,
    fixture: async (route) => (await fetch(control + '/fixture' + route)).json(),
    stop: () => { child.stdin.end(); },
  };
}

// Stubs for the data routes that the server does not serve yet, answering
// the bodies it will serve for the sample statistics. Every data route is
// served by the real server now, so there are none left.
export function dataStubs(panel) {
  void panel;
  return {};
}

export async function launchBrowser() {
  return playwright.chromium.launch({
    executablePath: chromiumPath,
    args: ['--no-sandbox', '--disable-gpu', '--font-render-hinting=none'],
  });
}

// The panel server and the browser for one test file: started before its
// first test (then `started({ panel, browser })` runs) and ended after its last.
export function usePanelAndBrowser(started = async () => {}) {
  let panel, browser;
  before(async () => {
    panel = await startPanel();
    browser = await launchBrowser();
    await started({ panel, browser });
  });
  after(async () => {
    await browser?.close();
    panel?.stop();
  });
}

// A 2 x 2 grey PNG.
export const tinyPng = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGNIKekGIgYIBQAmRgWNPOJSIgAAAABJRU5ErkJggg==', 'base64');
const iconStubs = Object.fromEntries(['/api/icon/', '/api/item/', '/api/spell/', '/api/augment/', '/api/augment_lg/',
  '/api/augment_by_name'].map((p) => [p, tinyPng]));

// A fresh page on the panel. `stubs` maps a path prefix of the panel server
// ("/api/heroes") to a function (url) => body object, or to a body object; a
// stubbed path never reaches the server. Every request is recorded.
export async function openPanelPage(browser, panel, pagePath, options = {}) {
  const context = await browser.newContext({
    viewport: options.viewport || { width: 1260, height: 800 },
    deviceScaleFactor: options.deviceScaleFactor || 1,
    permissions: options.permissions || [],
    timezoneId: 'Asia/Shanghai',
    locale: 'zh-CN',
  });
  if (options.storage) {
    await context.addInitScript((entries) => {
      if (sessionStorage.getItem('__seeded')) return;
      sessionStorage.setItem('__seeded', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, options.storage);
  }
  const page = await context.newPage();
  // The machine may be busy with other builds: allow for slow steps.
  page.setDefaultTimeout(30000);
  page.setDefaultNavigationTimeout(60000);
  const requests = [];
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.__inflight = 0;
  page.on('request', () => { page.__inflight++; });
  page.on('requestfinished', () => { page.__inflight--; });
  page.on('requestfailed', () => { page.__inflight--; });
  // Icons answer a small picture unless a test says otherwise.
  const stubs = { ...(options.icons === false ? {} : iconStubs), ...(options.stubs || {}) };
  await page.route('**/*', async (route) => {
    const url = new URL(route.request().url());
    if (url.host !== `127.0.0.1:${panel.port}`) {
      if (options.outside) return options.outside(route);
      return route.abort('blockedbyclient');
    }
    requests.push(url.pathname + url.search);
    for (const [prefix, answer] of Object.entries(stubs)) {
      if ((url.pathname + url.search).startsWith(prefix)) {
        const body = typeof answer === 'function' ? await answer(url, route.request()) : answer;
        if (body && body.__status) {
          return route.fulfill({ status: body.__status, contentType: 'application/json', body: body.body || '' });
        }
        if (body && body.__abort) return route.abort('failed');
        if (Buffer.isBuffer(body)) return route.fulfill({ status: 200, contentType: 'image/png', body });
        if (body && body.__html) return route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: body.__html });
        return route.fulfill({ status: 200, contentType: 'application/json; charset=utf-8',
          body: typeof body === 'string' ? body : JSON.stringify(body) });
      }
    }
    return route.continue();
  });
  if (options.clock !== false) {
    // Page time stands still except when a test moves it (advance()).
    const start = options.time || new Date('2026-05-16T12:00:00+08:00');
    await page.clock.install({ time: start });
    await page.clock.pauseAt(new Date(start.getTime() + 1000));
  }
  if (options.beforeLoad) await options.beforeLoad(page);
  await page.goto(panel.url + pagePath, { waitUntil: 'domcontentloaded' });
  return { page, context, requests, errors };
}

// Lets the page's timers run for `ms` of page time, then waits until the
// requests they started have been answered and drawn.
export async function advance(page, ms) {
  await page.clock.runFor(ms);
  await settle(page);
}

// Waits until no request of the page is in flight and the answers were handled.
export async function settle(page) {
  const deadline = Date.now() + 15000;
  let quiet = 0;
  while (quiet < 3 && Date.now() < deadline) {
    await page.evaluate(() => 0).catch(() => {});
    await new Promise((r) => setTimeout(r, 20));
    quiet = page.__inflight > 0 ? 0 : quiet + 1;
  }
}

export async function waitFor(page, fn, arg) {
  await page.waitForFunction(fn, arg, { timeout: 10000, polling: 20 });
}

// Waits until `predicate(commands so far)` holds; returns the commands.
export async function waitCommands(panel, predicate, timeoutMs = 5000) {
  const all = [];
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    all.push(...(await panel.commands()));
    if (predicate(all)) return all;
    if (Date.now() > deadline) return all;
    await new Promise((r) => setTimeout(r, 40));
  }
}

export async function readJson(file) {
  const { readFile } = await import('node:fs/promises');
  return JSON.parse(await readFile(path.join(fixturesDir, file), 'utf8'));
}
