// SPDX-License-Identifier: GPL-3.0-or-later
// The browser page in a real browser, headless, driven through puppeteer-core:
//   node page_test.mjs --browser chromium|firefox --page DIR --sim DOVAVU_SIM --scripts DIR
//        --modules NODE_MODULES --case scripts|live|pad
// scripts: every script of DIR played by ?script= gives dovavu-sim's trace byte for byte, and a
// bad one shows the simulator's message. live: keys typed into the live page are recorded, and
// the recording replays in dovavu-sim to the page's own trace, and in the page too, opened in
// its bar. pad: a scripted gamepad plays the live page, recorded as the keys it stands for.
// Exit 77 (skipped) where the browser or puppeteer-core is not installed.
import { execFileSync, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) {
  args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
for (const key of ['page', 'sim', 'scripts', 'modules']) {
  if (args[key]) {
    args[key] = path.resolve(args[key]);
  }
}
const skip = (why) => {
  console.log(`SKIP: ${why}`);
  process.exit(77);
};

// The browser: from DOVAVU_CHROMIUM / DOVAVU_FIREFOX, else the first of its names on PATH.
function findProgram(setting, names) {
  if (process.env[setting]) {
    return process.env[setting];
  }
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of names) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  }
  return null;
}
const firefox = args.browser === 'firefox';
const browserPath = firefox ? findProgram('DOVAVU_FIREFOX', ['firefox-esr', 'firefox'])
                            : findProgram('DOVAVU_CHROMIUM', ['chromium', 'chromium-browser']);
if (!browserPath) {
  skip(`${args.browser} is not installed (Debian: ${firefox ? 'firefox-esr' : 'chromium'})`);
}
let puppeteer;
try {
  puppeteer = createRequire(path.join(args.modules, 'x.js'))('puppeteer-core');
} catch {
  skip(`puppeteer-core is not installed in ${args.modules} (tools/test.sh installs it)`);
}
if (!fs.existsSync(path.join(args.page, 'index.html'))) {
  throw new Error(`no page in ${args.page}: build it with emcmake first`);
}

const failures = [];
function check(ok, what) {
  if (!ok) {
    failures.push(what);
    console.log(`FAIL: ${what}`);
  }
}

// The page and the scripts, served as any static server would.
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
                 '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png',
                 '.bmp': 'image/bmp', '.woff': 'font/woff', '.txt': 'text/plain' };
const server = http.createServer((request, response) => {
  const url = new URL(request.url, 'http://localhost');
  const [root, rest] = url.pathname.startsWith('/scripts/')
    ? [args.scripts, url.pathname.slice('/scripts/'.length)]
    : [args.page, url.pathname.slice(1) || 'index.html'];
  const file = path.join(root, decodeURIComponent(rest));
  fs.readFile(file, (error, data) => {
    if (error) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    response.end(data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dovavu-browser-'));
const launch = firefox
  ? { browser: 'firefox', executablePath: browserPath, headless: true, userDataDir: profile,
      protocol: 'webDriverBiDi' }
  : { browser: 'chrome', executablePath: browserPath, headless: true, userDataDir: profile,
      args: ['--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])] };
const browser = await puppeteer.launch({ ...launch, timeout: 60000 });

async function open(url, before) {
  const page = await browser.newPage();
  if (before) {
    await page.evaluateOnNewDocument(before);
  }
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e.message || e)));
  await page.goto(base + url);
  // Also what the page caught itself (a promise that failed).
  const caught = () => page.evaluate(() => window.dovavuErrors || []);
  return { page, errors, caught };
}

function simulate(script, cwd) {
  return spawnSync(args.sim, [script], { cwd, encoding: 'utf8', maxBuffer: 1 << 30 });
}
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The live play's recording replayed in dovavu-sim gives the page's own trace; dovavu-sim's
// output, and the folder that keeps both when they differ.
async function replaysAlike(page) {
  await page.evaluate(() => window.dovavuQuit());
  const trace = await page.evaluate(() => window.dovavuTrace.join('\n') + '\n');
  const recording = await page.evaluate(() => window.dovavuRecording.join('\n') + '\n');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'dovavu-live-'));
  fs.writeFileSync(path.join(dir, 'live.txt'), recording);
  fs.writeFileSync(path.join(dir, 'page-trace.jsonl'), trace);
  const sim = simulate('live.txt', dir);
  check(sim.status === 0, `dovavu-sim live.txt: exit ${sim.status}: ${sim.stderr}`);
  check(sim.stdout === trace, `the recording replays in dovavu-sim to another trace (both in ${dir})`);
  check(trace.includes('"open"') && trace.includes('"message"'),
        'the live trace has no level opened and no message');
  return { trace, recording, dir, sim };
}

// A standard-mapping gamepad that the test plugs in and plays, in place of the browser's.
function fakeGamepad() {
  const pad = { id: 'Test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                axes: [0, 0, 0, 0],
                buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
  let plugged = false;
  Object.defineProperty(Navigator.prototype, 'getGamepads',
                        { configurable: true, value: () => [plugged ? pad : null, null, null, null] });
  window.dovavuTestPad = {
    plug(on) {
      plugged = on;
      const event = new Event(on ? 'gamepadconnected' : 'gamepaddisconnected');
      event.gamepad = pad;
      window.dispatchEvent(event);
    },
    button(n, down) {
      pad.buttons[n] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp += 1;
    },
    stick(x, y) {
      pad.axes = [x, y, 0, 0];
      pad.timestamp += 1;
    },
  };
}

try {
  if (args.case === 'scripts') {
    // The page plays a script as dovavu-sim plays it without options: one that comes with a
    // command line of its own (NNN.args) is left to the simulator's tests.
    const options = (n) => {
      try {
        return fs.readFileSync(path.join(args.scripts, n.replace(/\.txt$/, '.args')), 'utf8').trim();
      } catch {
        return '';
      }
    };
    const names = fs.readdirSync(args.scripts)
      .filter((n) => n.endsWith('.txt') && options(n) === '').sort();
    if (names.length === 0) {
      throw new Error(`no scripts in ${args.scripts}`);
    }
    for (const name of names) {
      const sim = simulate(name, args.scripts);
      const { page, errors, caught } = await open(`index.html?script=scripts/${name}&trace=1`);
      await page.waitForFunction(() => document.title === 'done', { timeout: 60000 });
      const trace = await page.evaluate(() => window.dovavuTrace.join('\n'));
      const shown = await page.evaluate(() => {
        const p = document.getElementById('problem');
        return p.hidden ? '' : p.textContent;
      });
      const expected = sim.stdout;
      check((trace ? trace + '\n' : '') === expected,
            `${name}: the page's trace (${trace.split('\n').length} lines) differs from ` +
            `dovavu-sim's (${expected.split('\n').length - 1} lines)`);
      // A bad script: the simulator's one line, without its program's name.
      const said = sim.stderr.trim().split('\n').map((l) => l.replace(/^dovavu-sim: /, ''));
      check(shown === said.join('\n'), `${name}: the page says "${shown}", dovavu-sim "${said}"`);
      errors.push(...await caught());
      check(errors.length === 0, `${name}: script errors in the page: ${errors.join('; ')}`);
      await page.close();
    }
    console.log(`${names.length} scripts played alike`);
    // What the page loads besides its pictures stays within 1 MiB.
    const size = (dir) => fs.readdirSync(dir, { withFileTypes: true }).reduce((sum, e) => {
      const file = path.join(dir, e.name);
      return sum + (e.isDirectory() ? size(file) : fs.statSync(file).size);
    }, 0);
    const pictureFolders = ['assets', 'pictures'].map((d) => size(path.join(args.page, d)));
    const bytes = size(args.page) - pictureFolders[0] - pictureFolders[1];
    check(bytes <= 1 << 20, `the page's files without its pictures take ${bytes} bytes`);
  } else if (args.case === 'live') {
    const { page, errors, caught } = await open('index.html?trace=1');
    await page.waitForFunction(() => window.dovavuReady === true, { timeout: 30000 });
    await page.keyboard.press('Enter');  // NEXT >>
    await pause(300);
    await page.keyboard.press('Enter');  // KILL BLIBS: level 1
    await pause(500);
    await page.keyboard.down('ArrowRight');
    await pause(700);
    await page.keyboard.up('ArrowRight');
    for (const key of ['v', 'c', 'x']) {
      await page.keyboard.press(key);
      await pause(300);
    }
    await page.keyboard.press('p');  // the key: level 1 won
    await page.waitForFunction(() => document.getElementById('box').open, { timeout: 10000 });
    await pause(300);
    await page.keyboard.press('Enter');  // the victory box answered: level 2
    await pause(500);
    const { recording, dir, sim } = await replaysAlike(page);
    for (const expected of ['down 39', 'up 39', 'press v', 'press c', 'press x', 'press p',
                            'click next', 'click kill', 'quit']) {
      check(recording.includes(` ${expected}`), `the recording has no "${expected}" line`);
    }
    // The recording opened in the page replays in real time to the same trace.
    await (await page.$('#file')).uploadFile(path.join(dir, 'live.txt'));
    await page.waitForFunction(() => window.dovavuEnded === true, { timeout: 60000 });
    const replayed = await page.evaluate(() => window.dovavuTrace.join('\n') + '\n');
    check(replayed === sim.stdout, `the recording replays in the page to another trace`);
    errors.push(...await caught());
    check(errors.length === 0, `script errors in the page: ${errors.join('; ')}`);
    if (failures.length === 0) {
      fs.rmSync(dir, { recursive: true });
    }
  } else if (args.case === 'pad') {
    const { page, errors, caught } = await open('index.html?trace=1', fakeGamepad);
    await page.waitForFunction(() => window.dovavuReady === true, { timeout: 30000 });
    const pad = (method, ...values) => page.evaluate((m, v) => window.dovavuTestPad[m](...v),
                                                     method, values);
    const tap = async (button) => {
      await pad('button', button, true);
      await pause(150);
      await pad('button', button, false);
      await pause(250);
    };
    const kA = 0, kB = 1, kX = 2, kBack = 8, kUp = 12, kDown = 13, kLeft = 14, kRight = 15;
    await pad('plug', true);
    await pause(200);
    await tap(kDown);  // past the hidden KILL BLIBS to CONTROLS
    await tap(kA);
    await tap(kUp);  // back to NEXT
    await tap(kA);
    await tap(kA);  // the focus is on KILL BLIBS now: level 1
    await pause(300);
    // The d-pad, the stick and the keyboard hold the same arrow: one key down, one key up once
    // the last lets go; the stick back near half way still holds it. (The hero walks right for
    // some 1.6 s here: 2.5 s would take him to his death.)
    await pad('button', kRight, true);
    await pause(150);
    await pad('stick', 1, 0);
    await pause(150);
    await pad('button', kRight, false);
    await pause(150);
    await pad('stick', 0.45, 0.1);
    await pause(150);
    await tap(kA);
    await page.keyboard.down('ArrowRight');
    await pad('stick', 0, 0);
    await pause(150);
    await tap(kX);
    await page.keyboard.up('ArrowRight');
    await pause(150);
    // Unplugged while it holds left, the arrow is let go; plugged in again, it plays on.
    await pad('button', kLeft, true);
    await pause(200);
    await pad('plug', false);
    await pause(200);
    await pad('button', kLeft, false);
    await pad('plug', true);
    await pause(200);
    await tap(kB);
    await tap(kBack);  // the key: level 1 won
    await page.waitForFunction(() => document.getElementById('box').open, { timeout: 10000 });
    await pause(300);
    await tap(kA);  // OK
    check(await page.evaluate(() => !document.getElementById('box').open),
          'A did not answer the victory box');
    await pause(300);

    const { recording, dir } = await replaysAlike(page);
    const played = recording.split('\n').map((l) => l.match(/^\d+ (click|down|up|press|quit)\b.*/))
      .filter(Boolean).map((m) => m[0].replace(/^\d+ /, ''));
    const expected = ['click controls', 'click next', 'click kill', 'down 39', 'press v', 'press c',
                      'up 39', 'down 37', 'up 37', 'press x', 'press p', 'quit'];
    check(played.join(', ') === expected.join(', '),
          `the gamepad's play is recorded as ${played.join(', ')}, not ${expected.join(', ')}`);
    errors.push(...await caught());
    check(errors.length === 0, `script errors in the page: ${errors.join('; ')}`);
    if (failures.length === 0) {
      fs.rmSync(dir, { recursive: true });
    }
  } else {
    throw new Error(`unknown --case ${args.case}`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
if (failures.length > 0) {
  console.log(`${failures.length} failures`);
  process.exit(1);
}
