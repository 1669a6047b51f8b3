// The page's side of the browser binding (web.cpp), run before the game starts: the
// player's record in IndexedDB, the canvas fitted to the window, the pointer and keys,
// the sound output and the presentation of the back buffer.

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
  syncing: false,
  syncAgain: false,
  image: null,

  ending: false,

  // Writes the record folder to IndexedDB; a request made while one runs runs after it.
  keepRecord: function () {
    if (swapgridPage.ending) return;
    if (swapgridPage.syncing) {
      swapgridPage.syncAgain = true;
      return;
    }
    swapgridPage.syncing = true;
    FS.syncfs(false, function (error) {
      if (error) console.warn('swapgrid: cannot keep the record in IndexedDB: ' + error);
      swapgridPage.syncing = false;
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

  // The largest size that fits the window with the aspect kept. Measured in device pixels,
  // a scale within a tenth of a whole number is rounded down to it and drawn crisp.
  fit: function () {
    var canvas = Module['canvas'];
    var ratio = window.devicePixelRatio || 1;
    var scale = Math.min(window.innerWidth / canvas.width, window.innerHeight / canvas.height) * ratio;
    var whole = Math.floor(scale);
    if (whole >= 1 && whole / scale >= 0.9) scale = whole;
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
    canvas.style.imageRendering = scale === Math.floor(scale) ? 'pixelated' : 'auto';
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
    window.addEventListener('resize', swapgridPage.fit);
    swapgridPage.fit();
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

  audio: null,

  // Web Audio pulling frames from the game, in chunks of `frames`, through the sample
  // buffer at `samples` in wasm memory. 0 when it runs, 1 without Web Audio, 2 refused.
  openAudio: function (rate, frames, samples) {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 1;
    try {
      var context = new Context({ sampleRate: rate });
      var node = context.createScriptProcessor(frames, 0, 2);
      node.onaudioprocess = function (event) {
        var left = event.outputBuffer.getChannelData(0);
        var right = event.outputBuffer.getChannelData(1);
        Module['_swapgridAudio'](left.length);
        var pcm = HEAP16.subarray(samples >> 1, (samples >> 1) + 2 * left.length);
        for (var i = 0; i < left.length; ++i) {
          left[i] = pcm[2 * i] / 32768;
          right[i] = pcm[2 * i + 1] / 32768;
        }
      };
      node.connect(context.destination);
      swapgridPage.audio = context;
      return 0;
    } catch (error) {
      console.warn('swapgrid: ' + error);
      return 2;
    }
  },

  // Browsers start sound only in answer to the player: the first press or key does.
  startAudio: function () {
    var context = swapgridPage.audio;
    if (context && context.state === 'suspended') context.resume();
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
    if (!swapgridPage.context) swapgridPage.context = canvas.getContext('2d', { alpha: false });
    swapgridPage.context.putImageData(image, 0, 0, 0, firstRow, width, rows);
  }
};
