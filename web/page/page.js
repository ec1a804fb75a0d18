// SPDX-License-Identifier: GPL-3.0-or-later
// The page: loads the game's rules (WebAssembly), and either plays ?script=URL at once as
// dovavu-sim does, or lets the player play, drawing what the rules say and passing on keys,
// clicks and the timer. Every rule is the compiled game's; this only shows and delivers.
import createDovavu from './dovavu.mjs';
import { drawScene } from './draw.js';

const params = new URLSearchParams(location.search);
window.dovavuTrace = [];
window.dovavuRecording = [];
window.dovavuErrors = [];
window.addEventListener('error', (e) => window.dovavuErrors.push(String(e.message)));
window.addEventListener('unhandledrejection', (e) => window.dovavuErrors.push(String(e.reason)));

const $ = (id) => document.getElementById(id);
function problem(text) {
  $('problem').textContent = text;
  $('problem').hidden = !text;
}
function lines(text) {
  const all = text.split('\n');
  if (all[all.length - 1] === '') {
    all.pop();
  }
  return all;
}

const Module = await createDovavu();
const layout = JSON.parse(Module.WebGame.layout());
const perPixel = layout.twipsPerPixel;
const px = (twips) => twips / perPixel;

// The picture files the rules read go into the rules' file system (they need the sizes); every
// picture, with its companion, is kept for drawing.
function loadImage(url) {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => resolve(null);
    image.src = url;
  });
}
const pictureImages = new Map();
async function loadPictures() {
  Module.FS.mkdir('/assets');
  const files = layout.pictureFiles.map(async (name) => {
    const response = await fetch('assets/' + name);
    if (!response.ok) {
      throw new Error(`cannot read the picture assets/${name}: ${response.status}`);
    }
    Module.FS.writeFile('/assets/' + name, new Uint8Array(await response.arrayBuffer()));
    const dense = name.replace(/\.bmp$/, '@2x.bmp');
    pictureImages.set(name, { normal: await loadImage('assets/' + name),
                              dense: await loadImage('assets/' + dense) });
  });
  const builtIn = ['hero', 'blib', 'key'].map(async (name) => {
    pictureImages.set(name, { normal: await loadImage(`pictures/${name}.png`),
                              dense: await loadImage(`pictures/${name}@2x.png`) });
  });
  await Promise.all([...files, ...builtIn]);
}
const pictures = (name) => {
  const p = pictureImages.get(name);
  return p && p.normal ? p : null;
};

// ---- ?script=URL: played at once, as dovavu-sim plays it ----

async function playScript(url) {
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(`cannot read the script ${url}: ${response.status} ${response.statusText}`);
  }
  // Under its own name, so that a message names it as the simulator names a file.
  const name = decodeURIComponent(new URL(url, location.href).pathname.split('/').pop()) ||
               'script';
  Module.FS.writeFile(name, new Uint8Array(await response.arrayBuffer()));
  const game = new Module.WebGame('script');
  const error = game.playScript(name);
  window.dovavuTrace = lines(game.takeTrace());
  const warning = game.warning();
  game.delete();
  problem([warning, error].filter(Boolean).join('\n'));
  $('status').textContent = `${window.dovavuTrace.length} trace lines`;
}

// ---- Live play, and a recording replayed in real time ----

const desk = $('desk');
let game = null;
let timer = null;
let view = null;
let replaying = false;
let boxOpen = false;
let boxTimer = null;

function makeWindow(kind) {
  const frame = document.createElement('div');
  frame.className = 'window ' + kind;
  const caption = document.createElement('div');
  caption.className = 'caption';
  // The level windows' caption is blank, as on the desktop.
  caption.textContent = kind === 'title' ? layout.captions[0] : '\u00a0';
  const client = document.createElement('div');
  client.className = 'client';
  frame.append(caption, client);
  desk.append(frame);
  return { frame, client };
}

function place(element, box) {
  element.style.left = px(box[0]) + 'px';
  element.style.top = px(box[1]) + 'px';
  if (box[2] > 0) {
    element.style.width = px(box[2]) + 'px';
    element.style.height = px(box[3]) + 'px';
  }
}

// The title window, its controls where the design puts them.
const title = makeWindow('title');
const label = document.createElement('div');
label.className = 'label';
place(label, layout.label1);
const villain = document.createElement('img');
villain.alt = 'Evil Blib';
villain.src = 'pictures/villain.png';
villain.srcset = 'pictures/villain.png 1x, pictures/villain@2x.png 2x';
place(villain, layout.image1);
const controlsPicture = document.createElement('img');
controlsPicture.alt = 'The controls';
controlsPicture.src = 'pictures/controls.png';
controlsPicture.srcset = 'pictures/controls.png 1x, pictures/controls@2x.png 2x';
place(controlsPicture, layout.image2);
const buttons = ['next', 'kill', 'controls'].map((click, i) => {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = layout.captions[i + 1];
  button.tabIndex = -1;  // the game moves the focus, not the browser
  place(button, layout['command' + (i + 1)]);
  button.addEventListener('click', () => send(click, 0));
  // A click leaves the focus where the game put it: Enter goes to the game's focused button.
  button.addEventListener('mousedown', (e) => e.preventDefault());
  return button;
});
title.client.append(label, villain, buttons[0], buttons[1], buttons[2], controlsPicture);

const levelWindows = new Map();  // level number -> {frame, client, canvas}
let titleFocus = 0;  // the title window's focused button
let titleChanges = -1;

function showTitle(state) {
  title.frame.hidden = !state.visible;
  const width = state.widened ? layout.widenedOuterWidth - 2 * perPixel : layout.clientWidth;
  title.client.style.width = px(width) + 'px';
  title.client.style.height = px(layout.clientHeight) + 'px';
  if (label.textContent !== state.label) {
    label.textContent = state.label;
  }
  buttons[0].disabled = !state.enabled || !state.command1Enabled;
  buttons[0].hidden = state.command2Visible;
  buttons[1].hidden = !state.command2Visible;
  buttons[1].disabled = !state.enabled;
  buttons[2].disabled = !state.enabled;
  // Each change of the title puts the focus where it says, as the desktop's window does.
  if (state.changes !== titleChanges) {
    titleChanges = state.changes;
    titleFocus = state.focus;
  }
  buttons.forEach((b, i) => b.classList.toggle('focus', titleFocus === i));
}

// A gamepad moves the title window's focus to the previous or next button that can take it,
// round, as Shift+Tab and Tab do on the desktop.
function moveTitleFocus(by) {
  for (let i = 1; i < buttons.length; ++i) {
    const next = (titleFocus + by * i + buttons.length) % buttons.length;
    if (!buttons[next].hidden && !buttons[next].disabled) {
      titleFocus = next;
      break;
    }
  }
  buttons.forEach((b, i) => b.classList.toggle('focus', titleFocus === i));
}

// A level window, its canvas as large as the design's client area.
function levelWindow(level) {
  let w = levelWindows.get(level.n);
  if (!w) {
    w = makeWindow('level');
    w.canvas = document.createElement('canvas');
    w.canvas.className = 'scene';
    w.client.append(w.canvas);
    levelWindows.set(level.n, w);
  }
  w.frame.hidden = !level.visible;
  w.canvas.style.width = px(level.client[2]) + 'px';
  w.canvas.style.height = px(level.client[3]) + 'px';
  return w;
}

// The scene's canvas backed by as many device pixels as it covers on the screen (the page's
// scale included), drawn in CSS pixels: crisp at any ratio, the double-size pictures from 2 on.
function drawLevel(w, level, scale) {
  const ratio = (window.devicePixelRatio || 1) * scale;
  const backing = [Math.round(px(level.client[2]) * ratio), Math.round(px(level.client[3]) * ratio)];
  if (w.canvas.width !== backing[0] || w.canvas.height !== backing[1]) {
    w.canvas.width = backing[0];
    w.canvas.height = backing[1];
  }
  const ctx = w.canvas.getContext('2d');
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.imageSmoothingEnabled = ratio !== Math.round(ratio);
  drawScene(ctx, level, pictures, ratio >= 2, perPixel);
}

// A browser window too small for the game's windows shows them smaller as a whole.
function fit() {
  const needed = [title.frame, ...[...levelWindows.values()].map((w) => w.frame)]
    .filter((f) => !f.hidden)
    .reduce((size, f) => [Math.max(size[0], f.offsetLeft + f.offsetWidth + 8),
                          Math.max(size[1], f.offsetTop + f.offsetHeight + 8)], [0, 0]);
  const room = [window.innerWidth, window.innerHeight - $('bar').offsetHeight];
  const scale = Math.min(1, room[0] / Math.max(1, needed[0]), room[1] / Math.max(1, needed[1]));
  desk.style.transform = scale < 1 ? `scale(${scale})` : '';
  return scale;
}

function render() {
  view = JSON.parse(game.view());
  // While a box waits for its answer the windows stay as they were when it opened: the rest of
  // its reaction shows once it is answered, as on the desktop.
  if (view.messages.length > 0) {
    if (!boxOpen) {
      openBox(view.messages[0]);
    }
    return;
  }
  showTitle(view.title);
  const open = new Set(view.levels.map((l) => l.n));
  for (const [n, w] of levelWindows) {
    if (!open.has(n)) {
      w.frame.remove();
      levelWindows.delete(n);
    }
  }
  const shown = view.levels.map((level) => [levelWindow(level), level]);
  const scale = fit();
  for (const [w, level] of shown) {
    if (level.visible) {
      drawLevel(w, level, scale);
    }
  }
}
window.addEventListener('resize', () => game && render());

// What the play wrote since the last look goes to window.dovavuTrace and dovavuRecording.
function collect() {
  const more = game.takeTrace();
  if (more) {
    window.dovavuTrace.push(...lines(more));
  }
  if (!replaying) {
    window.dovavuRecording = lines(game.recording());
  }
  if (game.error()) {
    problem(game.error());
  }
}

// After every step: what it wrote, what it shows, and the timer armed for the next due one.
function stepped() {
  collect();
  render();
  clearTimeout(timer);
  timer = null;
  const wait = game.wait();
  if (wait >= 0 && !game.ended()) {
    timer = setTimeout(() => {
      timer = null;
      game.tick();
      stepped();
    }, wait);
  }
  window.dovavuEnded = game.ended();
  $('status').textContent = game.ended() ? 'The game has ended.' :
                            replaying ? 'Replaying a recording' : '';
}

function send(kind, value) {
  if (!game || boxOpen) {
    return;
  }
  game.input(kind, value);
  stepped();
}

// A message box over its window, modal; the flow's clock stands still until it is answered. A
// replay answers it itself after 1.5 s, as dovavu --replay does.
function openBox(text) {
  boxOpen = true;
  const box = $('box');
  $('box-text').textContent = text;
  box.showModal();
  $('box-ok').focus();
  // Over the middle of the window it belongs to: the level window shown, else the title window.
  const over = [...levelWindows.values()].map((w) => w.frame).find((f) => !f.hidden) ||
               title.frame;
  const to = over.getBoundingClientRect();
  const size = box.getBoundingClientRect();
  box.style.left = Math.max(0, to.left + (to.width - size.width) / 2) + 'px';
  box.style.top = Math.max(0, to.top + (to.height - size.height) / 2) + 'px';
  if (replaying) {
    boxTimer = setTimeout(() => $('box').close(), 1500);
  }
}
$('box').addEventListener('close', () => {
  clearTimeout(boxTimer);
  boxOpen = false;
  if (game) {
    game.answer();
    stepped();
  }
});

// ---- Keys, as the desktop's windows read them ----

const kArrows = { ArrowLeft: 37, ArrowRight: 39 };
const kPlaces = { KeyV: 'v', KeyC: 'c', KeyX: 'x', KeyP: 'p' };

// The character a key gives the level, or 0: a printable ASCII character as typed (capitals
// included, which the level ignores; with Ctrl its control character); a letter of another
// script by the key's place, unless Shift, Caps Lock or Ctrl is on.
function typedCharacter(e) {
  if ([...e.key].length !== 1) {
    return 0;
  }
  const code = e.key.codePointAt(0);
  if (code < 0x80) {
    return e.ctrlKey && /[a-z]/i.test(e.key) ? code & 0x1f : code;
  }
  const letter = e.key.toLowerCase() !== e.key.toUpperCase();
  if (!letter || e.key !== e.key.toLowerCase() || e.shiftKey || e.ctrlKey ||
      e.getModifierState('CapsLock')) {
    return 0;
  }
  return kPlaces[e.code] ? kPlaces[e.code].charCodeAt(0) : 0;
}

function pressTitleButton() {
  if (view.title.visible && view.title.enabled) {
    send(['next', 'kill', 'controls'][titleFocus], 0);
  }
}

function levelActive() {
  return view && view.levels.some((l) => l.visible);
}

document.addEventListener('keydown', (e) => {
  // The bar's own controls keep their keys.
  if (!game || boxOpen || replaying || e.target instanceof HTMLInputElement ||
      (e.target instanceof HTMLButtonElement && e.target.closest('#bar'))) {
    return;
  }
  if (!levelActive()) {
    // Enter and Space press the title window's focused button.
    if ((e.key === 'Enter' || e.key === ' ') && view.title.visible && view.title.enabled) {
      e.preventDefault();
      if (!e.repeat) {
        pressTitleButton();
      }
    }
    return;
  }
  if (kArrows[e.key]) {
    e.preventDefault();
    send('down', kArrows[e.key]);
  }
  const typed = typedCharacter(e);
  if (typed) {
    e.preventDefault();
    send('press', typed);
  }
});
document.addEventListener('keyup', (e) => {
  if (game && !boxOpen && !replaying && kArrows[e.key] && levelActive()) {
    send('up', kArrows[e.key]);
  }
});

// Nothing moves while the player cannot see it.
document.addEventListener('visibilitychange', () => {
  if (game) {
    game.hidden(document.hidden);
    stepped();
  }
});
// Keys and gamepads play only while the page has the keyboard.
window.addEventListener('focus', () => game && game.focused(true));
window.addEventListener('blur', () => game && game.focused(false));

// ---- Gamepads, with the desktop's controls: the browser's standard mapping names the buttons
// by their places, as SDL does ----

const kPadButtons = [[0, 'A'], [1, 'B'], [2, 'X'], [8, 'Back'], [9, 'Start'], [12, 'Up'],
                     [13, 'Down'], [14, 'Left'], [15, 'Right']];
const pads = new Map();  // the gamepad's index -> the buttons pressed and the stick, last read
let polling = false;

// The gamepads the browser lets the page read: none where it does not (Firefox, on a page served
// without HTTPS from another machine; a frame not allowed them).
function gamepads() {
  try {
    return navigator.getGamepads ? [...navigator.getGamepads()] : [];
  } catch {
    return [];
  }
}

// What the rules say a gamepad does on the title window or in a message box.
function buttonAction(action) {
  if (!action) {
    return;
  }
  if (boxOpen) {
    if (action === 'press') {
      $('box').close();
    }
  } else if (action === 'press') {
    pressTitleButton();
  } else {
    moveTitleFocus(action === 'next' ? 1 : -1);
  }
}

// Every animation frame while a gamepad is plugged in: what changed since the last reading goes
// to the rules. The browser gives no frame to a hidden page; one without the keyboard, or a
// replay, the rules ignore.
function pollPads() {
  const seen = new Set();
  for (const pad of gamepads()) {
    if (!pad || !pad.connected || pad.mapping !== 'standard') {
      continue;
    }
    seen.add(pad.index);
    let last = pads.get(pad.index);
    if (!last) {
      last = { pressed: new Set(), x: 0, y: 0 };
      pads.set(pad.index, last);
    }
    for (const [n, control] of kPadButtons) {
      const down = Boolean(pad.buttons[n] && pad.buttons[n].pressed);
      if (down !== last.pressed.has(n)) {
        if (down) {
          last.pressed.add(n);
        } else {
          last.pressed.delete(n);
        }
        if (game) {
          buttonAction(game.padControl(pad.index, Module.PadControl[control], down));
          stepped();
        }
      }
    }
    const [x = 0, y = 0] = pad.axes;
    if (x !== last.x || y !== last.y) {
      last.x = x;
      last.y = y;
      if (game) {
        buttonAction(game.padAxes(pad.index, x, y));
        stepped();
      }
    }
  }
  for (const index of [...pads.keys()].filter((i) => !seen.has(i))) {
    pads.delete(index);
    if (game) {
      game.padDisconnected(index);
      stepped();
    }
  }
  polling = pads.size > 0;
  if (polling) {
    requestAnimationFrame(pollPads);
  }
}
// No reading at all until the browser says a gamepad is there (or, once, one it told of
// before the page was listening).
function startPolling() {
  if (!polling) {
    polling = true;
    requestAnimationFrame(pollPads);
  }
}
window.addEventListener('gamepadconnected', startPolling);
if (gamepads().some(Boolean)) {
  startPolling();
}

function startPlay(mode, path) {
  if (game) {
    game.quit();
    collect();
    game.delete();
  }
  window.dovavuTrace = [];
  window.dovavuRecording = [];
  replaying = mode === 'replay';
  titleChanges = -1;
  game = new Module.WebGame(mode);
  game.focused(document.hasFocus());
  const error = game.start(path || '');
  problem([game.warning(), error].filter(Boolean).join('\n'));
  stepped();
}

// The play ends (for a test, or the page closed): the recording gets its quit line.
window.dovavuQuit = () => {
  game.quit();
  stepped();
};
window.addEventListener('pagehide', () => game && game.quit());

// ---- The bar: save the play as a recording, open one (or drop it on the page) ----

$('save').addEventListener('click', () => {
  if (!game || replaying) {
    return;
  }
  const blob = new Blob([game.recording()], { type: 'text/plain' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = 'dovavu-recording.txt';
  link.click();
  URL.revokeObjectURL(link.href);
  $('save').blur();
});

async function openRecording(file) {
  const name = '/' + (file.name.replace(/[/\0]/g, '_') || 'recording.txt');
  Module.FS.writeFile(name, new Uint8Array(await file.arrayBuffer()));
  startPlay('replay', name);
}
$('file').addEventListener('change', (e) => {
  if (e.target.files[0]) {
    openRecording(e.target.files[0]);
  }
  e.target.blur();
});
document.addEventListener('dragover', (e) => e.preventDefault());
document.addEventListener('drop', (e) => {
  e.preventDefault();
  if (e.dataTransfer.files[0]) {
    openRecording(e.dataTransfer.files[0]);
  }
});

// ---- Start ----

try {
  await loadPictures();
  if (params.has('script')) {
    title.frame.hidden = true;
    $('bar').hidden = true;
    await playScript(params.get('script'));
  } else {
    startPlay('live');
  }
} catch (e) {
  problem(String(e.message || e));
}
window.dovavuReady = true;
document.title = params.has('script') ? 'done' : layout.captions[0];
