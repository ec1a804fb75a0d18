// SPDX-License-Identifier: GPL-3.0-or-later
// The browser page's start: the time from opening index.html to the title window shown (the
// rules loaded, the pictures and the font read), in headless Chromium and Firefox ESR, and the
// bytes it loads besides its pictures.
//     node bench/web_start.mjs PAGE_DIR NODE_MODULES [RUNS]
// e.g. node bench/web_start.mjs build-web/page build-test/webtest/node_modules 5
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const [pageDir, modules, runs = '5'] = process.argv.slice(2);
const puppeteer = createRequire(path.join(path.resolve(modules), 'x.js'))('puppeteer-core');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
                '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png',
                '.bmp': 'image/bmp', '.woff': 'font/woff' };
const server = http.createServer((request, response) => {
  const file = path.join(pageDir, decodeURIComponent(new URL(request.url, 'http://x').pathname));
  fs.readFile(file, (error, data) => {
    response.writeHead(error ? 404 : 200,
                       { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(error ? '' : data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/index.html`;

const size = (dir) => fs.readdirSync(dir, { withFileTypes: true }).reduce((sum, e) =>
  sum + (e.isDirectory() ? size(path.join(dir, e.name)) : fs.statSync(path.join(dir, e.name)).size), 0);
const pictures = size(path.join(pageDir, 'assets')) + size(path.join(pageDir, 'pictures'));
console.log(`page without pictures: ${size(pageDir) - pictures} bytes; pictures ${pictures} bytes`);

for (const [name, launch] of [
  ['chromium', { browser: 'chrome', executablePath: process.env.DOVAVU_CHROMIUM || '/usr/bin/chromium',
                 args: ['--disable-gpu', '--disable-quic', '--no-first-run',
                        '--disable-background-networking', '--disable-component-update',
                        '--disable-sync', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])] }],
  ['firefox', { browser: 'firefox', executablePath: process.env.DOVAVU_FIREFOX || '/usr/bin/firefox-esr' }],
]) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dovavu-bench-'));
  const browser = await puppeteer.launch({ ...launch, headless: true, userDataDir: profile });
  const times = [];
  for (let i = 0; i < Number(runs); ++i) {
    const page = await browser.newPage();
    const started = Date.now();
    await page.goto(url + `?run=${i}`);
    await page.waitForFunction(() => window.dovavuReady === true && document.fonts.status === 'loaded');
    times.push(Date.now() - started);
    await page.close();
  }
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
  times.sort((a, b) => a - b);
  console.log(`${name}: title shown after ${times.join(', ')} ms (median ${times[times.length >> 1]})`);
}
server.close();
