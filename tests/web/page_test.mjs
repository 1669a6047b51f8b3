// Plays the game's page in headless Chromium: it loads without a page error; the title
// and then the Play button show, the canvas showing the back buffer made opaque; frames
// come at 50 timer ticks a second plus at most 60 draws; a click brings the board in and
// starts the sound; a legal swap chosen from the board the page reports scores; New deals
// another board; a finger's swap scores on a larger page of two device pixels per CSS
// pixel, where the canvas fits centred; the record survives a reload; a key (shifted N)
// deals a new board; a tap on a tile and a tap on its neighbour swap them; the options
// beside the game step the game's own; a game's
// score is the record after a reload or a close mid-game;
// the service worker is ready after a visit and a reload offline starts the game; a new
// build served in its place is taken up by a reload, its service worker keeping only its
// own cache, and the next reload (online or not) runs the new build's files; Chromium
// finds the page installable; Lighthouse scores accessibility and best practices at 0.9
// or more (performance reported).
// The site is served by scripts/web_serve.py (named by SWAPGRID_WEB_SERVE), as
// scripts/web.sh --serve serves it. With --measure it instead reports a first visit over a
// throttled link and processor, and the script time per animation frame idle on the board
// and during cascades; with --screenshot FILE it saves the page showing the board.
//   node page_test.mjs SITE_DIR [--measure] [--screenshot FILE]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import puppeteer from 'puppeteer-core';

const site = process.argv[2];
const measure = process.argv.includes('--measure');
const screenshotAt = process.argv.indexOf('--screenshot');
const screenshot = screenshotAt > 0 ? process.argv[screenshotAt + 1] : null;

// Back-buffer geometry of the game screen.
const BOARD_X = 57, BOARD_Y = 105, CELL = 35;
const PLAY = { x: 240, y: 270 };
const NEW = { x: 240, y: 610 };
// A press ends the title from this frame on.
const TITLE_FRAMES = 76;

class Failure extends Error {}

function check(condition, what) {
  if (!condition) throw new Failure(what);
}

function findChromium() {
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// The site served as scripts/web.sh --serve serves it (its precompressed files among them).
function serve(dir) {
  const server = spawn('python3', [process.env.SWAPGRID_WEB_SERVE, dir, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const found = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
      if (found) resolve({ url: found[0], close: () => server.kill() });
    });
    server.on('exit', (status) => reject(new Failure('the site server ended with status ' + status)));
  });
}

async function waitFor(what, probe, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Failure('timed out waiting for ' + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// What the page reports: the board, the score and the title's progress.
async function state(page) {
  return page.evaluate(() => {
    if (typeof Module === 'undefined' || !Module.calledRun) return null;
    return JSON.parse(Module.ccall('swapgridState', 'string', [], []));
  });
}

// What the canvas shows (RGBA), and whether that is the game's back buffer with its
// fourth byte made opaque, pixel for pixel; read between two animation frames.
async function shown(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const game = JSON.parse(Module.ccall('swapgridState', 'string', [], []));
    const buffer = Module.HEAPU8.subarray(game.pixels, game.pixels + data.length);
    let same = canvas.width === 480 && canvas.height === 650;
    for (let i = 0; same && i < data.length; ++i)
      same = data[i] === ((i & 3) === 3 ? 255 : buffer[i]);
    return { data: Array.from(data), same, introFrame: game.introFrame };
  });
}

function region(data, x0, y0, w, h) {
  const out = [];
  for (let y = y0; y < y0 + h; ++y) out.push(...data.slice((y * 480 + x0) * 4, (y * 480 + x0 + w) * 4));
  return out.join();
}

function distinctColours(data) {
  const seen = new Set();
  for (let i = 0; i < data.length; i += 4) seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
  return seen.size;
}

function hasRun(cells, w, h) {
  const at = (x, y) => cells[y * w + x];
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x) {
      if (x + 2 < w && at(x, y) === at(x + 1, y) && at(x, y) === at(x + 2, y)) return true;
      if (y + 2 < h && at(x, y) === at(x, y + 1) && at(x, y) === at(x, y + 2)) return true;
    }
  return false;
}

function legalSwap(board) {
  const { width: w, height: h, cells } = board;
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x)
      for (const [bx, by] of [[x + 1, y], [x, y + 1]]) {
        if (bx >= w || by >= h) continue;
        const swapped = cells.slice();
        swapped[y * w + x] = cells[by * w + bx];
        swapped[by * w + bx] = cells[y * w + x];
        if (hasRun(swapped, w, h)) return [[x, y], [bx, by]];
      }
  return null;
}

// A point of the back buffer in page coordinates, wherever and however large the canvas is.
async function toPage(page, x, y) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return { x: box.left + (x + 0.5) * box.width / 480, y: box.top + (y + 0.5) * box.height / 650 };
}

async function click(page, x, y) {
  const p = await toPage(page, x, y);
  await page.mouse.click(p.x, p.y);
}

async function drag(page, from, to) {
  const a = await toPage(page, BOARD_X + CELL * from[0] + 16, BOARD_Y + CELL * from[1] + 16);
  const b = await toPage(page, BOARD_X + CELL * to[0] + 16, BOARD_Y + CELL * to[1] + 16);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 5 });
  await page.mouse.up();
}

// The same drag with one finger, through Chromium's touch emulation.
async function touchDrag(page, from, to) {
  const a = await toPage(page, BOARD_X + CELL * from[0] + 16, BOARD_Y + CELL * from[1] + 16);
  const b = await toPage(page, BOARD_X + CELL * to[0] + 16, BOARD_Y + CELL * to[1] + 16);
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [a] });
  for (let i = 1; i <= 5; ++i) {
    const point = { x: a.x + (b.x - a.x) * i / 5, y: a.y + (b.y - a.y) * i / 5 };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [point] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// One finger's tap on a cell: down and up on the spot, at a finger's pace.
async function tap(page, cell) {
  const at = await toPage(page, BOARD_X + CELL * cell[0] + 16, BOARD_Y + CELL * cell[1] + 16);
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] });
  await new Promise((resolve) => setTimeout(resolve, 80));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
  await new Promise((resolve) => setTimeout(resolve, 150));
}

class Session {
  constructor(page) {
    this.page = page;
    this.lines = [];
    this.errors = [];
    page.on('console', (message) => this.lines.push(message.text()));
    page.on('pageerror', (error) => this.errors.push(String(error)));
  }

  async waitLine(pattern, after, seconds = 20) {
    return waitFor('a console line ' + pattern, () => this.lines.slice(after).find((l) => pattern.test(l)), seconds);
  }

  noErrors(when) {
    check(this.errors.length === 0, 'page errors ' + when + ': ' + this.errors.join(' | '));
  }
}

// From a fresh page to the board at rest in its place.
async function reachBoard(session, url, pacing = true) {
  const page = session.page;
  await page.goto(url);
  await session.waitLine(/^New match3 board \[10x10\] 12$/, 0);

  // Title: the pictures at full strength, then the Play button (which counts only later);
  // the canvas shows exactly what the game drew.
  const title = await waitFor('the title pictures', async () => {
    const s = await state(page);
    return s && s.introFrame >= 20 && s.introFrame < 55 ? shown(page) : null;
  }, 20);
  check(title.same, 'the canvas is not the back buffer made opaque during the title');
  check(distinctColours(title.data) > 100, 'the title frame shows no pictures');
  const play = await waitFor('the Play button', async () => {
    const s = await state(page);
    return s.introFrame >= 68 ? shown(page) : null;
  }, 10);
  check(play.same, 'the canvas is not the back buffer made opaque while Play shows');
  check(region(play.data, 176, 245, 128, 50) !== region(title.data, 176, 245, 128, 50),
        'the Play button does not show');
  await waitFor('the Play button to count', async () => (await state(page)).introFrame > TITLE_FRAMES + 2, 10);
  if (pacing) await checkPacing(page);
  check((await state(page)).introFrame >= 0, 'the title ended before any click');

  await click(page, PLAY.x, PLAY.y);
  await waitFor('the board to come in', async () => (await state(page)).introFrame < 0, 5);
  await waitFor('the board to settle', async () => (await state(page)).slideFrame < 0, 10);
  session.noErrors('on the way to the board');
}

// The frame timer keeps 50 ticks a second whatever the display's rate, and draws come on
// top of them, at most 60 a second. Over 2 s of the title, which animates every frame.
async function checkPacing(page) {
  const first = await state(page);
  const start = Date.now();
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const last = await state(page);
  const seconds = (Date.now() - start) / 1000;
  const ticks = (last.ticks - first.ticks) / seconds;
  const draws = (last.draws - first.draws) / seconds;
  const frames = (last.introFrame - first.introFrame) / seconds;
  check(ticks > 44 && ticks < 53, 'the frame timer gave ' + ticks.toFixed(1) + ' ticks a second, not 50');
  check(draws > 0 && draws < 62, 'the display cycle gave ' + draws.toFixed(1) + ' draws a second');
  check(Math.abs(frames - ticks - draws) < 3, 'the game saw ' + frames.toFixed(1) + ' frames a second for ' +
        ticks.toFixed(1) + ' ticks and ' + draws.toFixed(1) + ' draws');
}

async function run() {
  check(site && fs.existsSync(path.join(site, 'index.html')), 'no site at ' + site);
  const chromium = findChromium();
  check(chromium, 'chromium is not on PATH');
  const server = await serve(path.resolve(site));
  const url = server.url;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'swapgrid-web-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--user-data-dir=' + profile, '--window-size=480,650'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, args, headless: true,
                                           defaultViewport: { width: 480, height: 650 } });
  try {
    const page = await browser.newPage();
    const session = new Session(page);
    await reachBoard(session, url);

    if (measure) {
      const play = await measurePlay(page);
      console.log(JSON.stringify(Object.assign(await measureLoad(browser, url), play)));
      return;
    }
    if (screenshot) {
      await page.setViewport({ width: 1200, height: 820 });
      await new Promise((resolve) => setTimeout(resolve, 300));
      await page.screenshot({ path: screenshot });
      return;
    }

    // Sound: Web Audio is open and, after the click on Play, running.
    check(!session.lines.some((l) => /playing without sound/.test(l)),
          'the page plays without sound: ' + session.lines.filter((l) => /sound/.test(l)).join(' | '));
    check(await page.evaluate(() => swapgridPage.audio && swapgridPage.audio.state === 'running'),
          'the sound output does not run after the first click');

    const board = await state(page);
    check(board.width === 10 && board.height === 10 && board.cells.length === 100, 'the page reports no 10 x 10 board');
    check(board.score === 0, 'a fresh game has the score ' + board.score);
    const swap = legalSwap(board);
    check(swap, 'the page reports a board without a legal swap: ' + board.cells);
    const mark = session.lines.length;
    await drag(page, swap[0], swap[1]);
    await session.waitLine(/^new score: \d+$/, mark, 10);
    const scored = await waitFor('the score to change', async () => {
      const s = await state(page);
      return s.score > 0 ? s : null;
    }, 10);
    check(session.lines.slice(mark).every((l) => l !== 'failed swap attempt'), 'the legal swap was refused');

    // New: a fresh board, and the score it ended with is the record.
    const newMark = session.lines.length;
    await waitFor('the cascade to end', async () => !(await state(page)).busy, 20);
    await click(page, NEW.x, NEW.y);
    await session.waitLine(/^New match3 board \[10x10\] 12$/, newMark, 10);
    const fresh = await state(page);
    check(fresh.score === 0, 'New left the score at ' + fresh.score);
    check(fresh.highest >= scored.score, 'New did not make ' + scored.score + ' the record: ' + fresh.highest);
    check(fresh.cells.join() !== board.cells.join(), 'New dealt the same board again');
    // A phone-like page: larger, two device pixels per CSS pixel, played by touch. The
    // canvas fits the window with its aspect kept, centred, and a finger's drag maps back
    // to the same cells.
    await page.setViewport({ width: 700, height: 1000, deviceScaleFactor: 2 });
    const box = await waitFor('the canvas to fit the new window', async () => {
      const b = await page.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
      });
      return b.width > 600 ? b : null;
    }, 5);
    check(Math.abs(box.width / box.height - 480 / 650) < 0.002 && box.width <= 700.5 && box.height <= 1000.5 &&
          (Math.abs(box.width - 700) < 0.5 || Math.abs(box.height - 1000) < 0.5),
          'the canvas does not fit the window with its aspect kept: ' + JSON.stringify(box));
    check(Math.abs(box.left * 2 + box.width - 700) < 1 && Math.abs(box.top * 2 + box.height - 1000) < 1,
          'the canvas is not centred: ' + JSON.stringify(box));
    const touchSwap = legalSwap(fresh);
    check(touchSwap, 'New dealt a board without a legal swap: ' + fresh.cells);
    const touchMark = session.lines.length;
    await touchDrag(page, touchSwap[0], touchSwap[1]);
    await session.waitLine(/^new score: \d+$/, touchMark, 10);
    session.noErrors('while playing');

    // The record was kept in IndexedDB: a reload starts with it, raised to the running
    // game's score where that beats it.
    await waitFor('the touch cascade to end', async () => !(await state(page)).busy, 20);
    const record = Math.max(fresh.highest, (await state(page)).score);
    await waitFor('the record to be written', () => page.evaluate(() => !swapgridPage.syncing), 10);
    const again = new Session(page);
    await again.page.reload();
    await again.waitLine(/^New match3 board \[10x10\] 12$/, 0);
    const reloaded = await waitFor('the reloaded game', () => state(page), 10);
    check(reloaded.highest === record, 'after a reload the record is ' + reloaded.highest + ', not ' + record +
          '; the page said: ' + again.lines.slice(0, 8).join(' | '));
    again.noErrors('after the reload');

    // Keys: a letter counts whatever shift makes of it, and N deals a new board.
    const keyMark = again.lines.length;
    await page.keyboard.down('Shift');
    await page.keyboard.press('KeyN');
    await page.keyboard.up('Shift');
    await again.waitLine(/^New match3 board \[10x10\] 12$/, keyMark, 10);
    again.noErrors('after the keys');

    // Fingers pick too: a tap on a tile and a tap on its neighbour swap them (on the
    // board, which the reloaded page shows after its title).
    await waitFor('the Play button to count', async () => (await state(page)).introFrame > TITLE_FRAMES + 2, 10);
    await click(page, PLAY.x, PLAY.y);
    const tapBoard = await waitFor('the board to settle', async () => {
      const s = await state(page);
      return s.introFrame < 0 && s.slideFrame < 0 && !s.busy ? s : null;
    }, 10);
    const tapSwap = legalSwap(tapBoard);
    check(tapSwap, 'N dealt a board without a legal swap: ' + tapBoard.cells);
    const tapMark = again.lines.length;
    await tap(page, tapSwap[0]);
    await tap(page, tapSwap[1]);
    await again.waitLine(/^new score: \d+$/, tapMark, 10);
    check(again.lines.slice(tapMark).every((l) => l !== 'failed swap attempt'), 'the tapped legal swap was refused');
    again.noErrors('after the taps');

    // Where the window has room the help beside the game holds the options: a press on one
    // steps it in the game, which keeps it in its settings file.
    await page.setViewport({ width: 1366, height: 768 });
    const button = await waitFor('the options beside the game', () => page.evaluateHandle(() => {
      const help = document.getElementById('help');
      const found = Array.from(document.querySelectorAll('#options button')).find((b) => /^Score feedback: /.test(b.textContent));
      return !help.hidden && found ? found : null;
    }).then((handle) => handle.asElement()), 5);
    check(await button.evaluate((b) => b.textContent) === 'Score feedback: Off', 'score feedback is not off at first');
    await button.click();
    const options = await page.evaluate(() => JSON.parse(Module.ccall('swapgridOptions', 'string', [], [])));
    check(options.some((row) => row[0] === 'Score feedback' && row[1] === 'On'), 'the panel did not turn score feedback on: ' +
          JSON.stringify(options));
    check(await button.evaluate((b) => b.textContent) === 'Score feedback: On', 'the panel does not show the new value');
    // The settings file as the page keeps it in IndexedDB (the record folder's store).
    let settings = '';
    const kept = () => page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open('/record');
      open.onerror = () => resolve('');
      open.onsuccess = () => {
        let text = '';
        try {
          const cursor = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
          cursor.onerror = () => resolve('');
          cursor.onsuccess = () => {
            const at = cursor.result;
            if (!at) return resolve(text);
            if (/settings/.test(at.key) && at.value.contents) text += new TextDecoder().decode(at.value.contents);
            at.continue();
          };
        } catch {
          resolve('');
        }
      };
    }));
    await waitFor('the settings file', async () => /^scoreFeedback = 1$/m.test(settings = await kept()), 10)
      .catch(() => check(false, 'the settings file does not keep it: ' + JSON.stringify(settings)));
    again.noErrors('after the options');
    await keptAtEnd(browser, url);
    await offlineAndInstallable(browser, url);
    await newBuildReplaces(browser, site);
    const audit = await audits(url);
    console.log('scored ' + scored.score + ' with ' + JSON.stringify(swap) + '; the record ' + record +
                ' survived a reload; Lighthouse: ' + JSON.stringify(audit));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The running game's score becomes the record however the page ends: reloaded at once
// after the swap's cascade, or closed and opened again in the same profile. Each in a
// profile of its own, whose record starts at 0.
async function keptAtEnd(browser, url) {
  for (const ending of ['reload', 'close']) {
    const context = await browser.createBrowserContext();
    try {
      let page = await context.newPage();
      const session = new Session(page);
      await reachBoard(session, url, false);
      const board = await state(page);
      check(board.highest === 0, 'a fresh profile starts with the record ' + board.highest);
      const swap = legalSwap(board);
      check(swap, 'the page reports a board without a legal swap: ' + board.cells);
      await drag(page, swap[0], swap[1]);
      const played = await waitFor('the swap to score', async () => {
        const s = await state(page);
        return s.score > 0 && !s.busy ? s : null;
      }, 20);
      let after;
      if (ending === 'reload') {
        after = new Session(page);
        await page.reload();
      } else {
        await page.close();
        page = await context.newPage();
        after = new Session(page);
        await page.goto(url);
      }
      const next = await waitFor('the game after the ' + ending, () => state(page), 20);
      check(next.highest === played.score, 'after a ' + ending + ' mid-game the record is ' + next.highest +
            ', not the score ' + played.score);
      after.noErrors('after the ' + ending);
    } finally {
      await context.close();
    }
  }
}

// The game's frame callbacks timed from inside the page (Performance API): script time
// per animation frame from now on, read and restarted by frameTimes(page).
async function timeFrames(page) {
  await page.evaluate(() => {
    const original = window.requestAnimationFrame;
    window.swapgridTimes = { frames: 0, busy: 0 };
    window.requestAnimationFrame = (callback) => original((time) => {
      const start = performance.now();
      callback(time);
      window.swapgridTimes.busy += performance.now() - start;
      window.swapgridTimes.frames += 1;
    });
  });
}

async function frameTimes(page) {
  return page.evaluate(() => {
    const times = window.swapgridTimes;
    window.swapgridTimes = { frames: 0, busy: 0 };
    return times;
  });
}

// After a first visit the service worker is ready, and a reload with the network cut
// starts the game; Chromium finds the page installable and its manifest without errors.
async function offlineAndInstallable(browser, url) {
  const page = await browser.newPage();
  const session = new Session(page);
  try {
    await page.goto(url);
    await waitFor('the game', () => state(page), 20);
    await waitFor('the service worker', () => page.evaluate(() => Promise.race([
      navigator.serviceWorker.ready.then(() => true), new Promise((resolve) => setTimeout(() => resolve(false), 500))])), 20);
    const cdp = await page.createCDPSession();
    const installability = await cdp.send('Page.getInstallabilityErrors');
    check(installability.installabilityErrors.length === 0,
          'the page is not installable: ' + JSON.stringify(installability.installabilityErrors));
    const manifest = await cdp.send('Page.getAppManifest');
    check(manifest.errors.length === 0 && manifest.data && JSON.parse(manifest.data).name === 'swapgrid',
          'the manifest has errors: ' + JSON.stringify(manifest.errors));
    await cdp.detach();

    await page.setOfflineMode(true);
    const mark = session.lines.length;
    await page.reload();
    await session.waitLine(/^New match3 board \[10x10\] 12$/, mark, 20);
    const offline = await waitFor('the title offline', async () => {
      const s = await state(page);
      return s && s.introFrame > 20 ? s : null;
    }, 20);
    check(offline.width === 10 && offline.cells.length === 100, 'offline the page reports no board');
    session.noErrors('offline');
  } finally {
    await page.setOfflineMode(false);
    await page.close();
  }
}

// The site's files in the served folder become a new build's: index.html, swapgrid.js and
// sw.js changed as a build changes them (the service worker's version with the files), each
// without its precompressed forms, which would be the old build's.
function writeNewBuild(dir) {
  const edit = (name, change) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, change(fs.readFileSync(file, 'utf8')));
    for (const suffix of ['.br', '.gz']) fs.rmSync(file + suffix, { force: true });
  };
  const version = /var VERSION = '([^']+)';/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'));
  check(version, 'sw.js names no version');
  edit('index.html', (text) => text.replace('<head>', '<head>\n<meta name="swapgrid-build" content="next">'));
  edit('swapgrid.js', (text) => text + '\nwindow.swapgridBuild = "next";\n');
  edit('sw.js', (text) => text.replace(version[0], "var VERSION = 'next" + version[1] + "';"));
  return { old: 'swapgrid-' + version[1], next: 'swapgrid-next' + version[1] };
}

// A new build replaces the old one where a visit has kept it: a copy of the site is served
// on an origin of its own and visited until its service worker controls the page; then the
// copy becomes a new build. A reload (still answered from the old cache) has the browser
// fetch the new service worker, which takes over and keeps only its own cache; the next
// reload runs the new files, and so does one with the network cut.
async function newBuildReplaces(browser, site) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'swapgrid-build-'));
  fs.cpSync(site, dir, { recursive: true });
  const server = await serve(dir);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const session = new Session(page);
  try {
    await page.goto(server.url);
    await waitFor('the game', () => state(page), 20);
    await waitFor('the service worker to control the page', () => page.evaluate(() =>
      navigator.serviceWorker.controller !== null), 20);
    const cacheNames = async () => (await page.evaluate(() => caches.keys())).join();
    const names = writeNewBuild(dir);
    const first = await cacheNames();
    check(first === names.old, 'the first build keeps the caches ' + first);

    await page.reload();
    await waitFor('the new build\'s cache alone', async () => (await cacheNames()) === names.next, 20);
    for (const offline of [false, true]) {
      await page.setOfflineMode(offline);
      const mark = session.lines.length;
      await page.reload();
      await session.waitLine(/^New match3 board \[10x10\] 12$/, mark, 20);
      const build = await page.evaluate(() => ({
        page: (document.querySelector('meta[name="swapgrid-build"]') || {}).content || null,
        script: window.swapgridBuild || null,
      }));
      check(build.page === 'next' && build.script === 'next', 'a reload' + (offline ? ' offline' : '') +
            ' after the new build runs the old files: ' + JSON.stringify(build));
      await waitFor('the title' + (offline ? ' offline' : ''), async () => {
        const s = await state(page);
        return s && s.introFrame > 20;
      }, 20);
    }
    const last = await cacheNames();
    check(last === names.next, 'after the new build the caches are ' + last);
    session.noErrors('after a new build');
  } finally {
    await page.setOfflineMode(false);
    await context.close();
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Lighthouse's categories for the page in Chromium's own binary, in a profile and a
// temporary folder of its own: accessibility and best practices must score 0.9 or more,
// with no audit in error; performance is reported.
async function audits(url) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'swapgrid-lighthouse-'));
  const report = path.join(tmp, 'report.json');
  const flags = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const cli = path.join(path.dirname(new URL(import.meta.url).pathname), 'node_modules', 'lighthouse', 'cli', 'index.js');
  try {
    const status = await new Promise((resolve) => {
      const run = spawn(process.execPath, [cli, url, '--chrome-path=/usr/lib/chromium/chromium',
        '--chrome-flags=' + flags.join(' '), '--only-categories=performance,accessibility,best-practices',
        '--output=json', '--output-path=' + report, '--quiet'],
        { stdio: ['ignore', 'inherit', 'inherit'], env: Object.assign({}, process.env, { TMPDIR: tmp }) });
      run.on('exit', resolve);
    });
    check(status === 0 && fs.existsSync(report), 'Lighthouse ended with status ' + status);
    const result = JSON.parse(fs.readFileSync(report, 'utf8'));
    check(!result.runtimeError, 'Lighthouse failed: ' + JSON.stringify(result.runtimeError));
    const broken = Object.values(result.audits).filter((a) => a.scoreDisplayMode === 'error')
      .map((a) => a.id + ': ' + a.errorMessage);
    check(broken.length === 0, 'Lighthouse audits in error: ' + broken.join(' | '));
    const scores = {};
    for (const [name, category] of Object.entries(result.categories)) scores[name] = category.score;
    for (const name of ['accessibility', 'best-practices']) {
      const failing = result.categories[name].auditRefs.map((ref) => result.audits[ref.id])
        .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== 'informative').map((a) => a.id);
      check(scores[name] >= 0.9, 'Lighthouse ' + name + ' is ' + scores[name] + ' (failing: ' + failing.join(', ') + ')');
    }
    return scores;
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

// Script time per animation frame idle on the board over 5 s, two ways: the game's frame
// callbacks, and all the page's script time as Chromium counts it (its ScriptDuration
// metric, which also holds the sound callbacks); then per frame of cascades, over swaps
// played until 400 cascade frames are timed.
async function measurePlay(page) {
  await timeFrames(page);
  await frameTimes(page);
  const before = await page.metrics();
  await new Promise((resolve) => setTimeout(resolve, 5000));
  const idle = await frameTimes(page);
  const after = await page.metrics();
  let cascade = { frames: 0, busy: 0, swaps: 0 };
  while (cascade.frames < 400) {
    const board = await state(page);
    const swap = legalSwap(board);
    if (!swap) {
      await click(page, NEW.x, NEW.y);
      await waitFor('a new board', async () => (await state(page)).score === 0, 10);
      continue;
    }
    await drag(page, swap[0], swap[1]);
    await frameTimes(page);
    await waitFor('the cascade to end', async () => !(await state(page)).busy, 20);
    const times = await frameTimes(page);
    cascade = { frames: cascade.frames + times.frames, busy: cascade.busy + times.busy, swaps: cascade.swaps + 1 };
  }
  return {
    idleFrames: idle.frames,
    idleFrameCallbackMs: +(idle.busy / idle.frames).toFixed(3),
    idleAllScriptMsPerFrame: +((after.ScriptDuration - before.ScriptDuration) * 1000 / idle.frames).toFixed(3),
    cascadeFrames: cascade.frames,
    cascadeSwaps: cascade.swaps,
    cascadeFrameCallbackMs: +(cascade.busy / cascade.frames).toFixed(3),
  };
}

// A first visit through a 10 Mbit/s link with a 150 ms round trip on a processor 4 times
// slower, with nothing cached: bytes over the wire, when the game first showed a frame on
// the canvas (ms after the navigation began), and the longest task until then.
async function measureLoad(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 150,
                                                          downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    let bytes = 0;
    cdp.on('Network.loadingFinished', (event) => { bytes += event.encodedDataLength; });
    await page.evaluateOnNewDocument(() => {
      window.swapgridLoad = { firstFrame: 0, longestTask: 0 };
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries())
          window.swapgridLoad.longestTask = Math.max(window.swapgridLoad.longestTask, entry.duration);
      }).observe({ type: 'longtask', buffered: true });
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        if (!window.swapgridLoad.firstFrame) window.swapgridLoad.firstFrame = performance.now();
        return put.apply(this, args);
      };
    });
    await page.goto(url);
    const load = await waitFor('the first frame', () => page.evaluate(() =>
      window.swapgridLoad.firstFrame ? window.swapgridLoad : null), 60);
    await new Promise((resolve) => setTimeout(resolve, 3000));
    return { bytes, firstFrameMs: Math.round(load.firstFrame), longestTaskMs: Math.round(load.longestTask) };
  } finally {
    await context.close();
  }
}

run().then(() => process.exit(0), (error) => {
  console.error(error instanceof Failure ? 'FAIL: ' + error.message : error);
  process.exit(1);
});
