// The page's side of the web host (web_host.cpp): the canvas, the keyboard, the
// mouse and touch, the on-screen keypad, the input method, the strip beside the
// picture and the start of the program once the class folder is loaded.
// The store of the class folder, chosen once as the page starts: the class
// server's when the page came from one (page_remote.js), else this browser's
// (page_store.js).
Velkora.store = Velkora.remoteStore.active ? Velkora.remoteStore : Velkora.localStore;

Velkora.page = (() => {
  'use strict';
  const Width = 640;
  const Height = 400;
  const Kind = Velkora.numbers.Kind;
  const Key = Velkora.numbers.Key;
  const NamedKeys = {
    Enter: Key.Return, Escape: Key.Escape, Backspace: Key.Backspace, Tab: Key.Tab,
    ArrowUp: Key.Up, ArrowDown: Key.Down, ArrowLeft: Key.Left, ArrowRight: Key.Right,
  };
  // A whole number of device pixels a dot is used while it fills this much of what a fill would.
  const WholeScaleShare = 0.9;
  const $ = (id) => document.getElementById(id);

  let canvas;
  let context2d;
  let picture;
  const pending = [];
  let wake = null;
  let folderLoaded = false;  // input waits until the class folder's files are in
  let textExpected = false;  // the program reads a line: the input method is offered
  let offeredKeys = '';      // the keys the program's screen takes, as web_host.cpp sends them
  let keysOffer = 0;         // their number: a tap counts only while it is still the program's
  // What the page tells of itself: the frames drawn, when the last one was,
  // whether the program rests waiting for input, and when the steps of its
  // start were done (milliseconds since the navigation).
  const page = {takenText: '', frames: 0, lastFrameMs: 0, waitingForInput: false, times: {}};

  // --- input ------------------------------------------------------------------

  function deliver(input) {
    pending.push(input);
    if (wake) wake();
  }

  function push(input) {
    if (!Velkora.classList.holdsBack(input)) deliver(input);
  }

  const character = (text, graph) => ({kind: Kind.Key, key: Key.Character, character: text.charCodeAt(0), graph});

  // The old keyboard's key for a key event, or null when the drill has no use for it.
  function keyOf(event) {
    const graph = event.altKey;
    const functionKey = /^F([1-9]|10)$/.exec(event.key);
    if (functionKey) return {kind: Kind.Key, key: Key.Function, function: Number(functionKey[1]), graph};
    if (event.key in NamedKeys) return {kind: Kind.Key, key: NamedKeys[event.key], graph};
    if (event.ctrlKey || event.metaKey) return null;  // the browser's and the system's own shortcuts
    const keypadDigit = /^Numpad([0-9])$/.exec(event.code);
    if (keypadDigit) return character(keypadDigit[1], graph);
    // With GRPH the key counts by its place: Alt changes the character on some layouts.
    const placed = /^(?:Digit|Key)([0-9A-Z])$/.exec(event.code);
    if (graph && placed) return character(placed[1].toLowerCase(), true);
    if (event.key.length === 1 && event.key >= ' ' && event.key <= '~') return character(event.key, graph);
    return null;
  }

  function onKeyDown(event) {
    if (Velkora.files.isOpen() || Velkora.classList.isAsking()) return;
    if (event.isComposing || event.keyCode === 229) return;  // the input method's own
    Velkora.sound.start();
    hideKeypad();
    if (event.key === 'Alt') {
      event.preventDefault();  // or the browser's menu takes the focus
      return;
    }
    const input = keyOf(event);
    if (!input) return;
    event.preventDefault();
    push(input);
  }

  // Text from the input method (a composition) or typed where no key event
  // tells it (some virtual keyboards): each character a key of the old keyboard.
  function takeTypedText() {
    const ime = $('ime');
    const text = ime.value;
    ime.value = '';
    if (text) push({kind: Kind.Typed, text});
  }

  function onPointerDown(event) {
    if (event.button !== 0) return;
    event.preventDefault();
    Velkora.sound.start();
    if (event.pointerType === 'mouse' && textExpected) focusKeyboard();
    const box = canvas.getBoundingClientRect();
    const x = Math.floor(((event.clientX - box.left) * Width) / box.width);
    const y = Math.floor(((event.clientY - box.top) * Height) / box.height);
    if (x >= 0 && x < Width && y >= 0 && y < Height) push({kind: Kind.Click, x, y});
  }

  // The input method works on a focused text field; it is focused only while
  // the program reads text, since a blinking caret costs the page its rest.
  function focusKeyboard() {
    $('ime').focus({preventScroll: true});
  }

  function expectText(expected) {
    textExpected = expected;
    Velkora.keypad.offer(offeredKeys, expected);
    Velkora.classList.textExpected(expected);
    if (expected) focusKeyboard();
    else $('ime').blur();
  }

  // --- keypad -----------------------------------------------------------------

  function onKeypadDown(event) {
    const button = event.target.closest('button');
    if (!button) return;
    event.preventDefault();
    Velkora.sound.start();
    const input = Velkora.keypad.inputOf(button);
    if (input) push(Object.assign({kind: Kind.Key, offer: keysOffer}, input));
    else focusKeyboard();  // brings up the device's own keyboard, with its input method
  }

  function showKeypad() {
    if (!$('keypad').hidden) return;
    $('keypad').hidden = false;
    Velkora.keypad.layout();
  }

  function hideKeypad() {
    if ($('keypad').hidden) return;
    $('keypad').hidden = true;
    Velkora.keypad.layout();
  }

  // --- the picture --------------------------------------------------------------

  // As large as the stage holds with its aspect kept; a whole number of device
  // pixels a dot where that is nearly as large, so that every dot has one size.
  function fitPicture() {
    const box = $('stage').getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const fill = Math.min(box.width / Width, box.height / Height) * ratio;
    const whole = Math.floor(fill);
    const scale = (whole >= 1 && whole >= fill * WholeScaleShare ? whole : fill) / ratio;
    canvas.style.width = `${Width * scale}px`;
    canvas.style.height = `${Height * scale}px`;
  }

  function present(rgba) {
    picture.data.set(rgba);
    context2d.putImageData(picture, 0, 0);
    page.frames += 1;
    page.lastFrameMs = performance.now();
    if (page.frames === 1) requestAnimationFrame(() => setTimeout(afterFirstFrame, 0));
  }

  // Once the first picture is painted: what the picture need not wait for.
  function afterFirstFrame() {
    $('strip').classList.remove('later');
    Velkora.classList.load();
  }

  // --- notices and the strip ----------------------------------------------------

  function notice(text) {
    $('notice').textContent = text;
    $('notice').hidden = !text;
  }

  // The learner, the file their wrong answers go to, the problem and a mark for
  // each wrong digit in it, which flashes as it comes: the bell made visible;
  // whether the answer log is being kept; and the keys the screen takes, on the keypad.
  function showStatus(learner, recordFile, problem, wrongDigits, keys = '', offer = keysOffer, answerLogKept = true) {
    offeredKeys = keys;
    keysOffer = offer;
    $('answer-log').hidden = answerLogKept;
    Velkora.keypad.offer(keys, textExpected);
    $('learner').textContent = learner || '―';
    $('learner').title = recordFile ? `記録: ${recordFile}` : '';
    $('problem').textContent = problem > 0 ? String(problem) : '―';
    const wrong = $('wrong');
    const before = wrong.textContent.length;
    wrong.textContent = '✗'.repeat(wrongDigits);
    wrong.classList.remove('fresh');
    if (wrongDigits > before) {
      void wrong.offsetWidth;  // starts the flash anew
      wrong.classList.add('fresh');
    }
  }

  function installMute() {
    const button = $('mute');
    const apply = (on) => {
      button.setAttribute('aria-pressed', String(on));
      button.textContent = on ? '🔇 音なし' : '🔊 音';
      Velkora.sound.setMuted(on);
    };
    // A browser that keeps no storage for the page forgets the choice, no more.
    const setting = {
      get: () => {
        try {
          return localStorage.getItem('velkora-muted') === '1';
        } catch (error) {
          return false;
        }
      },
      set: (on) => {
        try {
          localStorage.setItem('velkora-muted', on ? '1' : '0');
        } catch (error) {}
      },
    };
    apply(setting.get());
    button.addEventListener('click', () => {
      const on = button.getAttribute('aria-pressed') !== 'true';
      setting.set(on);
      apply(on);
      if (textExpected) focusKeyboard();
    });
  }

  // --- start --------------------------------------------------------------------

  // One tab at a time works on the class folder: a second one would write over
  // what the first one kept. A second tab waits until the first one is closed,
  // its picture hidden (the program may have drawn its menu already; its input waits).
  function holdClassFolder() {
    if (!navigator.locks) return Promise.resolve();
    return new Promise((granted) => {
      const hold = () => {
        granted();
        return new Promise(() => {});
      };
      navigator.locks.request('velkora-class-folder', {ifAvailable: true}, (lock) => {
        if (lock) return hold();
        notice('Velkora はほかのタブでも開かれています。そのタブを閉じると、ここで始まります。');
        $('screen').style.visibility = 'hidden';
        navigator.locks.request('velkora-class-folder', () => {
          notice('');
          $('screen').style.visibility = '';
          return hold();
        });
        return undefined;
      });
    });
  }

  function installPage() {
    canvas = $('screen');
    context2d = canvas.getContext('2d', {alpha: false});
    picture = context2d.createImageData(Width, Height);
    const ime = $('ime');
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('keyup', (event) => {
      if (event.key === 'Alt') event.preventDefault();
    });
    ime.addEventListener('compositionend', takeTypedText);
    ime.addEventListener('input', (event) => {
      if (!event.isComposing) takeTypedText();
    });
    canvas.addEventListener('pointerdown', onPointerDown);
    $('keypad').addEventListener('pointerdown', onKeypadDown);
    $('keypad').addEventListener('contextmenu', (event) => event.preventDefault());
    document.addEventListener('pointerdown', (event) => {
      if (event.pointerType === 'touch') {
        // After this touch is taken: a tap on the picture counts where the finger was.
        setTimeout(showKeypad, 0);
        if (!event.target.closest('#type-text') && document.activeElement === ime) ime.blur();
      }
    }, true);
    $('keypad').hidden = !matchMedia('(any-pointer: coarse)').matches;
    new ResizeObserver(fitPicture).observe($('stage'));
    window.addEventListener('resize', Velkora.keypad.layout);
    installMute();
    Velkora.files.install();
    Velkora.keypad.layout();
    Velkora.classList.install({deliver: deliver, Kind: Kind, Key: Key});  // spelt out: the minifier renames shorthand
    fitPicture();
  }

  // While the WebAssembly loads and compiles: the page set up, the class folder
  // held, its database opened and its files read.
  page.times.evaluated = performance.now();
  const folderHeld = holdClassFolder().then(() => {
    page.times.folderHeld = performance.now();
  });
  Velkora.store.open(folderHeld);
  installPage();
  page.times.scripts = performance.now();

  // The site's page began compiling the WebAssembly in its head (page.html).
  if (Module.earlyWasm) {
    Module.instantiateWasm = (imports, receiveInstance) => {
      Module.earlyWasm.then((module) => WebAssembly.instantiate(module, imports))
          .then((instance) => receiveInstance(instance), (error) => abort(error));
      return {};
    };
  }

  // Before main: the class folder mounted. The program draws its menu while
  // the folder's files come in, for it reads none of them before its first
  // input, which waits for them (takeInput). The class server's store fetches
  // a file as the program starts: there the program waits for the folder.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    const waitsForFolder = Velkora.store !== Velkora.localStore;
    if (waitsForFolder) addRunDependency('velkora-class-folder');
    page.times.compiled = performance.now();
    // The local store mounts the folder at once and reads its files once the folder is held (open).
    (waitsForFolder ? folderHeld.then(() => Velkora.store.load()) : Velkora.store.load())
        .then((kept) => {
          page.times.folderLoaded = performance.now();
          if (!kept) $('warning').textContent = 'このブラウザには記録を残せません。終わる前に記録ファイルをダウンロードしてください。';
          folderLoaded = true;
          if (waitsForFolder) removeRunDependency('velkora-class-folder');
          if (wake && pending.length > 0) wake();
        });
  });

  return Object.assign(page, {
    present,
    sound: Velkora.sound,
    // Fills the fields web_host.cpp reads; the text's UTF-8 length, or -1 when nothing waits.
    takeInput(fields) {
      if (!folderLoaded) return -1;
      const input = pending.shift();
      if (!input) return -1;
      fields.set([input.kind, input.key || 0, input.character || 0, input.function || 0, input.graph ? 1 : 0,
        input.x || 0, input.y || 0, input.offer || 0]);
      page.takenText = input.text || '';
      return new TextEncoder().encode(page.takenText).length;
    },
    waitForInput(milliseconds) {
      if (pending.length > 0 && folderLoaded) return Promise.resolve();
      page.waitingForInput = true;
      return new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer);
          wake = null;
          page.waitingForInput = false;
          resolve();
        };
        const timer = setTimeout(done, milliseconds);
        wake = done;
      });
    },
    showStatus,
    expectText,
    programStarts() {
      if (!page.times.program) page.times.program = performance.now();
      notice('');
      showStatus('', '', 0, 0);
    },
    programStopped(reason) {
      notice(reason === 'failed' ?
        'エラーで止まりました。キーを押すか画面をタッチすると、はじめから始まります。' :
        'Velkora を終わりました。キーを押すか画面をタッチすると、はじめから始まります。');
    },
  });
})();
