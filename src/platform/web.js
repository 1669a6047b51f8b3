// The page's side of the browser binding (web.cpp), run before the game starts: the
// loading screen's progress, the player's record in IndexedDB, the canvas fitted to the
// window beside or above the help, the pointer and keys, the sound output, the
// presentation of the back buffer, and the service worker that keeps the site for offline
// play (registered once the game shows).

// The loading screen (web.html draws it before any script runs): its bar follows the data
// file's download, then the start-up's remaining steps, and it goes with the first frame.
var swapgridLoading = {
  done: 0.04,
  most: 0,
  advance: function (fraction, what) {
    if (fraction <= swapgridLoading.done) return;
    swapgridLoading.done = fraction;
    var screen = document.getElementById('loading');
    screen.querySelector('#bar span').style.transform = 'scaleX(' + fraction + ')';
    screen.setAttribute('aria-valuenow', String(Math.round(fraction * 100)));
    document.getElementById('loading-what').textContent = what;
  }
};
Module['setStatus'] = function (text) {
  var progress = /\((\d+)\/(\d+)\)/.exec(text);
  if (progress) swapgridLoading.advance(0.1 + 0.5 * Math.min(1, progress[1] / progress[2]), 'Loading the pictures…');
};
Module['monitorRunDependencies'] = function (left) {
  swapgridLoading.most = Math.max(swapgridLoading.most, left);
  if (swapgridLoading.most) swapgridLoading.advance(0.6 + 0.1 * (1 - left / swapgridLoading.most), 'Starting…');
};
// The game's own start-up steps (web.cpp), each in a task of its own.
swapgridLoading.startUp = function (done, count) {
  swapgridLoading.advance(0.7 + 0.3 * done / count, 'Starting…');
};
// While main's start-up waits between its steps (web.cpp), Asyncify holds that wait, and
// ccall would take any call made meanwhile (the page's tests read the game's state) for
// one that began a wait of its own and answer with a promise. No call from the page ever
// waits: it is answered at once, as without Asyncify.
Module['onRuntimeInitialized'] = function () {
  var ccall = Module['ccall'];
  Module['ccall'] = function () {
    var waiting = Asyncify.currData;
    Asyncify.currData = null;
    try {
      return ccall.apply(null, arguments);
    } finally {
      Asyncify.currData = waiting;
    }
  };
};
Module['onAbort'] = function () {
  document.getElementById('loading-what').textContent = 'The game could not start in this browser.';
};

// The record folder is an IndexedDB file system, read before main so that the game finds
// last session's save file as it starts.
Module['preRun'] = (Module['preRun'] || []).concat(function () {
  FS.mkdir('/record');
  FS.mount(IDBFS, {}, '/record');
  addRunDependency('swapgrid-record');
  FS.syncfs(true, function (error) {
    if (error) console.warn('swapgrid: cannot read the record from IndexedDB: ' + error);
    removeRunDependency('swapgrid-record');
  });
});

var swapgridPage = {
  'syncing': false,
  syncAgain: false,
  image: null,

  ending: false,

  // Writes the record folder to IndexedDB; a request made while one runs runs after it.
  keepRecord: function () {
    if (swapgridPage.ending) return;
    if (swapgridPage['syncing']) {
      swapgridPage.syncAgain = true;
      return;
    }
    swapgridPage['syncing'] = true;
    FS.syncfs(false, function (error) {
      if (error) console.warn('swapgrid: cannot keep the record in IndexedDB: ' + error);
      swapgridPage['syncing'] = false;
      if (swapgridPage.syncAgain) {
        swapgridPage.syncAgain = false;
        swapgridPage.keepRecord();
      }
    });
  },

  // The page is hidden or goes away: the game keeps the running score as the desktop does
  // at exit, and the record folder is written at once. Every file goes into one
  // transaction begun in this handler and committed at once, so the browser has it all
  // before the page is gone. No syncfs is begun here: it first reads IndexedDB, a step that
  // never ends on a page that is going, and this write would wait behind it.
  pageEnds: function () {
    swapgridPage.ending = true;
    Module['_swapgridPageEnds']();
    swapgridPage.ending = false;
    var db = IDBFS.dbs['/record'];
    if (!db) return;
    try {
      var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      var local = null;
      IDBFS.getLocalSet(FS.lookupPath('/record').node.mount, function (error, set) { local = error ? null : set; });
      Object.keys(local ? local.entries : {}).sort().forEach(function (name) {
        IDBFS.loadLocalEntry(name, function (error, entry) {
          if (!error) store.put(entry, name);
        });
      });
      if (transaction.commit) transaction.commit();
    } catch (error) {
      console.warn('swapgrid: cannot keep the record in IndexedDB: ' + error);
    }
  },

  // The canvas at the largest size that fits with its aspect kept, beside the help where
  // the window is wide enough for both without making the game smaller, below it where a
  // portrait window leaves a band, else alone. Measured in device pixels, a scale within a
  // tenth of a whole number is rounded down to it and drawn crisp. On a touch screen held
  // sideways the help suggests turning it.
  fit: function () {
    var canvas = Module['canvas'];
    var help = document.getElementById('help');
    var ratio = window.devicePixelRatio || 1;
    var width = window.innerWidth;
    var height = window.innerHeight;
    var scaleIn = function (w, h) { return Math.min(w / canvas.width, h / canvas.height); };
    var alone = scaleIn(width, height);
    var sideways = width > height && window.matchMedia('(pointer: coarse)').matches;
    document.getElementById('turn').hidden = !sideways;
    var touchRows = help.querySelectorAll('.touch-only');
    for (var i = 0; i < touchRows.length; ++i) touchRows[i].hidden = !window.matchMedia('(any-pointer: coarse)').matches;
    var scale = alone;
    var place = 'alone';
    if (scaleIn(width - 352 - 16, height) >= alone) {
      place = 'beside';
    } else if (height - canvas.height * alone - 12 >= 160) {
      place = 'below';
    }
    var whole = Math.floor(scale * ratio);
    if (whole >= 1 && whole / (scale * ratio) >= 0.9) scale = whole / ratio;
    canvas.style.width = (canvas.width * scale) + 'px';
    canvas.style.height = (canvas.height * scale) + 'px';
    canvas.style.imageRendering = scale * ratio === Math.floor(scale * ratio) ? 'pixelated' : 'auto';
    document.body.classList.toggle('below', place === 'below');
    help.hidden = place === 'alone';
    help.style.maxHeight = place === 'below' ? (height - canvas.height * scale - 12) + 'px' : '';
  },

  // Pointer events (mouse, pen, and the first finger of a touch as the primary button)
  // go to the game in back-buffer pixels, whatever the canvas's size on the screen.
  open: function (width, height) {
    var canvas = Module['canvas'];
    canvas.width = width;
    canvas.height = height;
    var send = function (event, moved, buttons) {
      if (!event.isPrimary) return;
      var box = canvas.getBoundingClientRect();
      var x = Math.floor((event.clientX - box.left) * canvas.width / box.width);
      var y = Math.floor((event.clientY - box.top) * canvas.height / box.height);
      Module['_swapgridPointer'](x, y, buttons, moved ? 1 : 0);
      event.preventDefault();
    };
    canvas.addEventListener('pointerdown', function (event) {
      swapgridPage.startAudio();
      if (event.isPrimary) canvas.setPointerCapture(event.pointerId);
      send(event, false, event.buttons);
    });
    // A move with a button (-1: none) is a press or release of another button.
    canvas.addEventListener('pointermove', function (event) {
      send(event, event.button === -1, event.buttons);
    });
    canvas.addEventListener('pointerup', function (event) {
      send(event, false, event.buttons);
    });
    // The browser took the pointer over (a gesture, a lost capture): nothing is held any more.
    canvas.addEventListener('pointercancel', function (event) {
      send(event, false, 0);
    });
    canvas.addEventListener('contextmenu', function (event) {
      event.preventDefault();
    });
    window.addEventListener('pagehide', swapgridPage.pageEnds);
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') swapgridPage.pageEnds();
    });
    window.addEventListener('keydown', swapgridPage.key);
    window.addEventListener('keyup', swapgridPage.showOptions);
    canvas.addEventListener('pointerup', swapgridPage.showOptions);
    swapgridPage.showOptions();
    window.addEventListener('resize', swapgridPage.fit);
    window.matchMedia('(pointer: coarse)').addEventListener('change', swapgridPage.fit);
    swapgridPage.fit();
  },

  // The game's options as buttons in the help, each showing its value and stepping it as
  // the options screen's button does; refreshed after the player's keys and presses,
  // which may have changed them on the game's own screen. The page has no full screen of
  // its own (the browser's applies), so that row is left out.
  showOptions: function () {
    var panel = document.getElementById('options');
    var rows = JSON.parse(Module['ccall']('swapgridOptions', 'string', [], []));
    rows.forEach(function (row, index) {
      if (row[0] === 'Full screen') return;
      var button = panel.querySelector('[data-row="' + index + '"]');
      if (!button) {
        button = document.createElement('button');
        button.type = 'button';
        button.dataset['row'] = String(index);
        button.addEventListener('click', function () {
          swapgridPage.startAudio();
          Module['_swapgridStepOption'](index);
          swapgridPage.showOptions();
        });
        panel.appendChild(button);
      }
      button.textContent = row[0] + ': ' + row[1];
    });
  },

  // The keys the game knows, by the browser's names: 1 to 9 as the binding numbers them.
  namedKeys: { 'Enter': 1, 'NumpadEnter': 1, 'Escape': 2, 'ArrowLeft': 3, 'ArrowRight': 4, 'ArrowUp': 5,
               'ArrowDown': 6, 'F11': 7, 'NumpadAdd': 8, 'NumpadSubtract': 9 },

  // A key press as the desktop reports it: letters and digits by the key, whatever shift
  // makes of them; the keypad's digits are not part of the set.
  key: function (event) {
    if (event.isComposing) return;
    var named = swapgridPage.namedKeys[event.code] || swapgridPage.namedKeys[event.key] || 0;
    var character = 0;
    if (!named) {
      var code = event.code || '';
      if (/^Key[A-Z]$/.test(code) && /^[a-zA-Z]$/.test(event.key)) character = event.key.toLowerCase().charCodeAt(0);
      else if (/^Digit[0-9]$/.test(code)) character = code.charCodeAt(5);
      else if (code === 'Space') character = 32;
      else if (code === 'Equal' && (event.key === '=' || event.key === '+')) character = 61;
      else if (code === 'Minus' && (event.key === '-' || event.key === '_')) character = 45;
      else if (event.key === '+' && code.indexOf('Numpad') !== 0) character = 43;
      else return;
    }
    swapgridPage.startAudio();
    Module['_swapgridKey'](named, character, event.shiftKey, event.ctrlKey, event.altKey, event.metaKey,
                           event.repeat);
    // The browser keeps its own shortcuts (its zoom on Ctrl and +/-, full screen on F11):
    // the page has no window of its own to zoom or to make full screen.
    if (named !== 7 && !event.ctrlKey && !event.metaKey && !event.altKey) event.preventDefault();
  },

  // The sound output: an AudioWorklet that plays what the page sends it, fed between
  // frames (pumpAudio) from the game's mixer, in chunks of `frames` through the sample
  // buffer at `samples` in wasm memory, about 80 ms ahead. Browsers start sound only in
  // answer to the player, so the context is made at the first press or key.
  'audio': null,
  sound: null,
  soundProcessor: [
    'class SwapgridSound extends AudioWorkletProcessor {',
    '  constructor() { super(); this.queue = []; this.at = 0; this.port.onmessage = (e) => this.queue.push(e.data); }',
    '  process(inputs, outputs) {',
    '    const left = outputs[0][0], right = outputs[0][1];',
    '    let i = 0;',
    '    while (i < left.length && this.queue.length) {',
    '      const chunk = this.queue[0];',
    '      const n = Math.min(left.length - i, chunk.length / 2 - this.at);',
    '      for (let k = 0; k < n; ++k) { left[i + k] = chunk[2 * (this.at + k)]; right[i + k] = chunk[2 * (this.at + k) + 1]; }',
    '      i += n; this.at += n;',
    '      if (this.at * 2 >= chunk.length) { this.queue.shift(); this.at = 0; }',
    '    }',
    '    for (; i < left.length; ++i) { left[i] = 0; right[i] = 0; }',
    '    return true;',
    '  }',
    '}',
    "registerProcessor('swapgrid-sound', SwapgridSound);"
  ].join('\n'),

  // 0 when the sound output can run, 1 without Web Audio.
  openAudio: function (rate, frames, samples) {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || typeof AudioWorkletNode === 'undefined') return 1;
    swapgridPage.sound = { Context: Context, rate: rate, frames: frames, samples: samples, node: null, start: 0, sent: 0 };
    return 0;
  },

  startAudio: function () {
    var sound = swapgridPage.sound;
    if (!sound) return;
    var context = swapgridPage['audio'];
    if (context) {
      if (context.state === 'suspended') context.resume();
      return;
    }
    try {
      context = new sound.Context({ 'sampleRate': sound.rate });
    } catch (error) {
      console.warn('swapgrid: the browser refused to start Web Audio: ' + error);
      swapgridPage.sound = null;
      return;
    }
    swapgridPage['audio'] = context;
    var module = URL.createObjectURL(new Blob([swapgridPage.soundProcessor], { 'type': 'text/javascript' }));
    context.audioWorklet.addModule(module).then(function () {
      sound.node = new AudioWorkletNode(context, 'swapgrid-sound', { 'numberOfInputs': 0, 'outputChannelCount': [2] });
      sound.node.connect(context.destination);
      sound.start = Math.round(context.currentTime * context.sampleRate);
      sound.sent = 0;
    }, function (error) {
      console.warn('swapgrid: the browser refused to start Web Audio: ' + error);
    });
  },

  // Keeps the worklet about 80 ms ahead of what it plays; after a gap (a hidden page, a
  // long task) it goes on from now rather than catching up.
  pumpAudio: function () {
    var sound = swapgridPage.sound;
    var context = swapgridPage['audio'];
    if (!sound || !sound.node || context.state !== 'running') return;
    var played = Math.round(context.currentTime * context.sampleRate) - sound.start;
    var lead = Math.max(2 * sound.frames, Math.round(sound.rate * 0.08));
    if (sound.sent < played) sound.sent = played;
    while (sound.sent < played + lead) {
      Module['_swapgridAudio'](sound.frames);
      var pcm = HEAP16.subarray(sound.samples >> 1, (sound.samples >> 1) + 2 * sound.frames);
      var chunk = new Float32Array(2 * sound.frames);
      for (var i = 0; i < chunk.length; ++i) chunk[i] = pcm[i] / 32768;
      sound.node.port.postMessage(chunk, [chunk.buffer]);
      sound.sent += sound.frames;
    }
  },

  // Shows the rows firstRow to firstRow + rows - 1 of the width x height pixels at pixels in
  // wasm memory (bytes red, green, blue, alpha).
  show: function (pixels, width, height, firstRow, rows) {
    var canvas = Module['canvas'];
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      swapgridPage.fit();
    }
    var image = swapgridPage.image;
    // The ImageData views wasm memory, which moves when the memory grows.
    if (!image || image.width !== width || image.height !== height || image.data.buffer !== HEAPU8.buffer ||
        image.data.byteOffset !== pixels) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
      swapgridPage.image = image;
    }
    if (!swapgridPage.context) swapgridPage.context = canvas.getContext('2d', { 'alpha': false });
    swapgridPage.context.putImageData(image, 0, 0, 0, firstRow, width, rows);
    if (!swapgridPage.shown) swapgridPage.firstShown();
  },

  // The game shows: the loading screen goes, and the site is kept for offline play.
  shown: false,
  firstShown: function () {
    swapgridPage.shown = true;
    document.getElementById('loading').hidden = true;
    performance.mark('swapgrid-first-frame');
    if ('serviceWorker' in navigator) {
      navigator.serviceWorker.register('sw.js').catch(function (error) {
        console.warn('swapgrid: cannot keep the game for offline play: ' + error);
      });
    }
  }
};
// The page's tests look at the sound and the record's writing from outside.
window['swapgridPage'] = swapgridPage;
