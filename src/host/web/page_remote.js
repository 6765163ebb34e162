// The class folder when the page is opened from the class server (it finds the
// server's mark in its head): the learner's files are the server's. When a
// learner is named, the page fetches that learner's wrong-answer file; every
// fsync of the program turns what it wrote into writes that say what they mean
// (records added to a wrong-answer file, lines added to an answer log, the
// completed records of a re-presentation leaving the file), keeps them in
// IndexedDB in order, numbered, and sends them; the drill goes on once the
// server has them on its disk, or, when it cannot be reached, once they are
// kept here. Kept writes go out, in order, as soon as the server answers again;
// the server applies a write sent twice once. The re-presentation's work file
// stays in the page: the wrong-answer file keeps every record meanwhile.
Velkora.remoteStore = (() => {
  'use strict';
  const Folder = Velkora.folder.Folder;
  const pathOf = Velkora.folder.pathOf;
  const marker = document.querySelector('meta[name="velkora-class-server"]');
  const Api = marker ? new URL(marker.content, document.baseURI).href : '';
  const DatabaseName = 'velkora-class-server';
  const RecordLength = 14;
  const SendLimit = 900 * 1024;  // below the server's limit for one sync
  const AnswerTimeoutMs = 8000;

  let database = null;
  let device = '';
  let nextSequence = 1;
  const kept = new Map();  // name -> the file as the last sync left it (Velkora.folder.changes)
  const waiting = [];      // writes not yet on the server, oldest first
  let syncs = Promise.resolve();
  let sending = null;
  let retryTimer = 0;
  let retryMs = 1000;
  let stuck = '';  // why the server refuses the oldest write, when it does
  let reachable = true;  // the last send reached the server
  let lastStatus = null;
  const launched = launchedLearner();  // {learner, session} of a pupil the school's portal launched, or null

  // --- a launch from the school's portal ------------------------------------------

  // The portal's launch brings this page a one-time ticket in its address; the
  // page takes it out at once and exchanges it for the session it holds for
  // this tab (no cookie: a portal's frame may refuse them), sent with every
  // request so that the server lets this page touch that learner's files alone.
  async function launchedLearner() {
    if (!marker) return null;
    const key = 'velkora-launch ' + Api;
    const address = new URL(location.href);
    const ticket = address.searchParams.get('launch');
    if (ticket) {
      address.searchParams.delete('launch');
      history.replaceState(null, '', address.href);
      try {
        const response = await fetch(Api + 'launch', {method: 'POST', body: ticket, cache: 'no-store'});
        if (response.ok) {
          const answer = await response.json();
          if (typeof answer.learner === 'string' && typeof answer.session === 'string') {
            sessionStorage.setItem(key, JSON.stringify({learner: answer.learner, session: answer.session}));
            return answer;
          }
        }
        warn((await response.text()).trim() || 'ポータルからの起動を受け付けられませんでした。');
      } catch (error) {
        warn('教室のサーバーにつながらないため、ポータルからの起動を受け付けられませんでした。');
      }
      return null;
    }
    try {
      return JSON.parse(sessionStorage.getItem(key) || 'null');
    } catch (error) {
      return null;
    }
  }

  async function launchHeaders() {
    const pupil = await launched;
    return pupil ? {'X-Velkora-Launch': pupil.session} : {};
  }

  const result = (request) =>
    new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  const transactionDone = (transaction) =>
    new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error || new Error('IndexedDB transaction aborted'));
    });

  function openDatabase() {
    const request = indexedDB.open(DatabaseName, 1);
    request.onupgradeneeded = () => {
      request.result.createObjectStore('writes', {keyPath: 'sequence'});
      request.result.createObjectStore('device');
    };
    return result(request);
  }

  const encoder = new TextEncoder();
  const concat = (parts) => {
    const whole = new Uint8Array(parts.reduce((size, part) => size + part.length, 0));
    let at = 0;
    for (const part of parts) {
      whole.set(part, at);
      at += part.length;
    }
    return whole;
  };
  const startsWith = (bytes, prefix, length) => {
    if (bytes.length < length) return false;
    for (let i = 0; i < length; ++i) if (bytes[i] !== prefix[i]) return false;
    return true;
  };
  const recordsOf = (bytes) => {
    const records = [];
    for (let at = 0; at + RecordLength <= bytes.length; at += RecordLength)
      records.push(bytes.subarray(at, at + RecordLength));
    return records;
  };
  const recordKey = (record) => String.fromCharCode(...record);

  // The records of `from` that `without` lacks, each as often as it lacks it.
  function lacking(from, without) {
    const counts = new Map();
    for (const record of without) counts.set(recordKey(record), (counts.get(recordKey(record)) || 0) + 1);
    const out = [];
    for (const record of from) {
      const key = recordKey(record);
      if (counts.get(key) > 0) counts.set(key, counts.get(key) - 1);
      else out.push(record);
    }
    return out;
  }

  // What the program wrote to one file, as writes to send.
  function writesOf(name, before, bytes) {
    const old = before || new Uint8Array(0);
    if (name.startsWith('HDATA')) {
      const whole = old.length - (old.length % RecordLength);
      const now = bytes ? bytes.subarray(0, bytes.length - (bytes.length % RecordLength)) : new Uint8Array(0);
      if (bytes && startsWith(now, old, whole)) {
        return now.length > whole ? [{kind: 'records', name, data: now.slice(whole)}] : [];
      }
      // Records dropped at the end of a re-presentation (and any added with them).
      const oldRecords = recordsOf(old.subarray(0, whole));
      const newRecords = recordsOf(now);
      const out = [];
      const dropped = lacking(oldRecords, newRecords);
      const added = lacking(newRecords, oldRecords);
      if (dropped.length) out.push({kind: 'drop', name, data: concat(dropped)});
      if (added.length) out.push({kind: 'records', name, data: concat(added)});
      return out;
    }
    if (name.startsWith('HLOG') && name.endsWith('.csv') && bytes) {
      const whole = old.lastIndexOf(10) + 1;
      if (!startsWith(bytes, old, whole)) return [];
      let from = whole;
      // A log begun here starts with its header, which the server writes where its log begins.
      if (whole === 0) from = bytes.indexOf(10) + 1;
      const end = bytes.lastIndexOf(10) + 1;
      return end > from ? [{kind: 'lines', name, data: bytes.slice(from, end)}] : [];
    }
    return [];
  }

  // --- the strip ---------------------------------------------------------------

  function showWaiting() {
    let label = document.getElementById('unsent');
    if (!label) {
      label = document.createElement('span');
      label.id = 'unsent';
      label.setAttribute('role', 'status');
      const strip = document.getElementById('strip');
      if (!strip) return;
      strip.insertBefore(label, document.getElementById('warning'));
    }
    label.textContent = waiting.length ? `未送信 ${waiting.length}` : '';
    label.title = stuck ? `サーバーが受け付けません: ${stuck}` : waiting.length ? 'サーバーにつながると送ります' : '';
  }

  function warn(text) {
    const warning = document.getElementById('warning');
    if (!warning) return;
    warning.textContent = text;
    warning.title = text;  // whole, where the strip cuts it short
  }

  // What the server says, for the pupil: its own plain text (without the
  // number of writes applied, which is the page's business), or, for an answer
  // that is not its own (the HTTP library's pages, a proxy's), a line of ours.
  function serverWords(status, contentType, text) {
    if (/^text\/plain/i.test(contentType || '')) {
      const words = text.replace(/^applied \d+\n?/, '').trim();
      if (words) return words;
    }
    if (status === 413) return '送る記録が大きすぎます。';
    if (status === 400 || status === 431) return '教室のサーバーが、送ったものを読めませんでした。';
    return `教室のサーバーが答えられませんでした（${status}）。`;
  }

  // Why the server does not take the writes stays on the strip until a send goes through again.
  let refusalShown = '';
  function showRefusal(words) {
    const warning = document.getElementById('warning');
    if (words || (warning && warning.textContent === refusalShown)) warn(words);
    refusalShown = words;
  }

  // --- sending ------------------------------------------------------------------

  function body(writes) {
    const parts = [encoder.encode(`velkora-sync 1 ${device}\n`)];
    for (const write of writes) {
      const name = encoder.encode(write.name);
      parts.push(encoder.encode(`${write.sequence} ${write.kind} ${name.length} ${write.data.length}\n`), name, write.data);
    }
    return concat(parts);
  }

  async function post(writes) {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), AnswerTimeoutMs);
    try {
      const response = await fetch(Api + 'sync', {
        method: 'POST',
        headers: Object.assign({'Content-Type': 'application/octet-stream', 'X-Velkora-Device': device}, await launchHeaders()),
        body: body(writes),
        signal: abort.signal,
        cache: 'no-store',
      });
      const applied = Number(response.headers.get('X-Velkora-Applied') || 0);
      const fresh = response.status === 409 && response.headers.get('X-Velkora-Device') === 'fresh';
      const text = await response.text();
      return {status: response.status, applied, fresh, words: serverWords(response.status, response.headers.get('Content-Type'), text)};
    } finally {
      clearTimeout(timer);
    }
  }

  async function forget(applied) {
    const gone = [];
    while (waiting.length && waiting[0].sequence <= applied) gone.push(waiting.shift());
    if (gone.length) showWaiting();  // the strip counts what waits as soon as the server has it
    if (!gone.length || !database) return;
    const transaction = database.transaction('writes', 'readwrite');
    transaction.objectStore('writes').delete(IDBKeyRange.upperBound(applied));
    await transactionDone(transaction).catch(() => {});
  }

  function randomId() {
    const random = crypto.getRandomValues(new Uint8Array(16));
    return [...random].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  }

  // The server found this id's numbers used by another browser (one copied
  // from the same image): a new id, and the writes that wait numbered anew
  // under it, so that none of them is taken for the other's.
  async function takeFreshId() {
    device = randomId();
    waiting.forEach((write, i) => (write.sequence = i + 1));
    nextSequence = waiting.length + 1;
    if (!database) return;
    const transaction = database.transaction(['writes', 'device'], 'readwrite', {durability: 'strict'});
    transaction.objectStore('writes').clear();
    waiting.forEach((write) => transaction.objectStore('writes').put(write));
    transaction.objectStore('device').put(device, 'id');
    transaction.objectStore('device').put(nextSequence, 'next');
    await transactionDone(transaction).catch(() => {});
  }

  // Sends what waits, oldest first; true when nothing waits any more.
  async function sendWaiting() {
    while (waiting.length) {
      const batch = [];
      let size = 0;
      for (const write of waiting) {
        if (batch.length && size + write.data.length + 200 > SendLimit) break;
        batch.push(write);
        size += write.data.length + 200;
      }
      let answer;
      try {
        answer = await post(batch);
      } catch (error) {
        reachable = false;
        return false;  // no server: the writes wait
      }
      reachable = true;
      if (answer.fresh) {
        await takeFreshId();
        continue;
      }
      await forget(answer.applied);
      if (answer.status === 400 || answer.status === 403 || answer.status === 413 || answer.status === 415) {
        stuck = answer.words;
        showRefusal(stuck);
        console.error('Velkora: the class server refuses a write:', stuck);
        return false;
      }
      stuck = '';
      // A server that cannot take the writes now (503) says why; they are sent again.
      showRefusal(answer.status === 200 ? '' : answer.words);
      if (answer.status !== 200) return false;
    }
    return true;
  }

  function send() {
    if (!sending) {
      sending = sendWaiting().then((done) => {
        sending = null;
        showWaiting();
        clearTimeout(retryTimer);
        if (!done) {
          retryTimer = setTimeout(send, retryMs);
          retryMs = Math.min(retryMs * 2, 30000);
        } else {
          retryMs = 1000;
        }
        return done;
      });
    }
    return sending;
  }

  // --- the program's syncs ------------------------------------------------------

  async function sync() {
    const before = new Map(kept);
    const {changed, removed} = Velkora.folder.changes(kept);
    const writes = [];
    for (const change of changed) writes.push(...writesOf(change.name, change.before, change.bytes));
    for (const name of removed) writes.push(...writesOf(name, before.get(name).bytes, null));
    for (const name of removed) kept.delete(name);
    if (!writes.length) return;
    writes.forEach((write) => (write.sequence = nextSequence++));
    if (database) {
      const transaction = database.transaction(['writes', 'device'], 'readwrite', {durability: 'strict'});
      writes.forEach((write) => transaction.objectStore('writes').put(write));
      transaction.objectStore('device').put(nextSequence, 'next');
      await transactionDone(transaction).catch((error) => {
        // Not kept: the program says so, and the next sync takes these changes again.
        kept.clear();
        before.forEach((file, name) => kept.set(name, file));
        throw error;
      });
    }
    waiting.push(...writes);
    showWaiting();
    // Whether the server has them or not, they are kept: the drill goes on
    // once the server has them, or at once while it cannot be reached.
    if (reachable) await send();
    else send();
  }

  function persist() {
    const done = syncs.then(sync);
    syncs = done.catch(() => {});
    return done;
  }

  // --- a learner's files --------------------------------------------------------

  // The file as the server has it, with the writes that wait applied on top.
  function withWaiting(name, bytes) {
    let records = recordsOf(bytes);
    for (const write of waiting) {
      if (write.name !== name) continue;
      if (write.kind === 'records') records.push(...recordsOf(write.data));
      if (write.kind === 'drop') records = lacking(records, recordsOf(write.data));
    }
    return concat(records);
  }

  async function fetchWrongAnswers(recordFile) {
    const abort = new AbortController();
    // A server not reached a moment ago is given less time: the pupil waits for it.
    const timer = setTimeout(() => abort.abort(), reachable ? AnswerTimeoutMs : AnswerTimeoutMs / 4);
    let response;
    try {
      response = await fetch(Api + 'records?name=' + encodeURIComponent(recordFile),
          {signal: abort.signal, cache: 'no-store', headers: await launchHeaders()});
    } catch (error) {
      response = null;
    } finally {
      clearTimeout(timer);
    }
    if (!response || (response.status !== 200 && response.status !== 404)) {
      const why = response ? serverWords(response.status, response.headers.get('Content-Type'), await response.text())
                           : '教室のサーバーにつながりません。';
      warn(`前の記録を読めませんでした（${why}）。まちがえた問題の表示とやり直しには、この端末の記録しか出ません。`);
      // This tablet's own records that wait are known all the same.
      if (!FS.analyzePath(pathOf(recordFile)).exists && waiting.some((write) => write.name === recordFile)) {
        await persist();
        FS.writeFile(pathOf(recordFile), withWaiting(recordFile, new Uint8Array(0)));
        Velkora.folder.keep(kept, recordFile);
      }
      return;
    }
    warn('');
    const served = response.status === 200 ? decodeURIComponent(response.headers.get('X-Velkora-File') || recordFile) : recordFile;
    const bytes = response.status === 200 ? new Uint8Array(await response.arrayBuffer()) : new Uint8Array(0);
    // Syncs come first: what the program wrote is kept before the file is replaced.
    await persist();
    const view = withWaiting(served, bytes);
    if (view.length === 0 && !waiting.some((write) => write.name === served)) {
      if (FS.analyzePath(pathOf(served)).exists) FS.unlink(pathOf(served));
      kept.delete(served);
    } else {
      FS.writeFile(pathOf(served), view);
      Velkora.folder.keep(kept, served);
    }
  }

  return {
    Folder,
    active: Boolean(marker),
    open() {},  // the database is opened by load
    async load() {
      const ClassFolder = Object.assign({}, MEMFS, {
        syncfs: (mount, populate, callback) => persist().then(() => callback(null), callback),
      });
      FS.mkdir(Folder);
      FS.mount(ClassFolder, {}, Folder);
      try {
        database = await openDatabase();
        const transaction = database.transaction(['writes', 'device'], 'readonly');
        // Indexed, not taken apart: the toolchain's minifier loses names taken apart from a variable.
        const stored = await Promise.all([
          result(transaction.objectStore('writes').getAll()),
          result(transaction.objectStore('device').get('id')),
          result(transaction.objectStore('device').get('next')),
        ]);
        const keptWrites = stored[0];
        waiting.push(...keptWrites);
        device = stored[1] || '';
        nextSequence = Math.max(stored[2] || 1, ...keptWrites.map((write) => write.sequence + 1));
      } catch (error) {
        console.warn('Velkora: no IndexedDB for this page:', error);
        database = null;
      }
      if (!device) {
        device = randomId();
        if (database) {
          const transaction = database.transaction('device', 'readwrite', {durability: 'strict'});
          transaction.objectStore('device').put(device, 'id');
          await transactionDone(transaction).catch(() => {});
        }
      }
      addEventListener('online', () => send());
      showWaiting();
      send();
      return database !== null;
    },
    // Before the program goes on after naming a learner, that learner's
    // wrong-answer file is fetched (a status shown again unchanged is a
    // learner named again: the name entry shows it each time).
    async statusShown(learner, recordFile, problem, wrongDigits, keys) {
      const status = [learner, recordFile, problem, wrongDigits, keys].join('\u0000');
      const named = lastStatus === null || status === lastStatus ||
                    (lastStatus.split('\u0000')[0] !== learner || lastStatus.split('\u0000')[1] !== recordFile);
      lastStatus = status;
      if (named && recordFile) await fetchWrongAnswers(recordFile);
    },
    files: Velkora.folder.files,
    async putFiles() {
      throw new Error('教室のサーバーの記録は、先生のページから読み込みます');
    },
    exists: (name) => FS.analyzePath(pathOf(name)).exists,
    waiting: () => waiting.length,
    device: () => device,
    // The learner field of the pupil the portal launched, or null.
    launchedLearner: async () => ((await launched) || {learner: null}).learner,
  };
})();
