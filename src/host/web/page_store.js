// The class folder in the page: the program works on files in memory, in the
// folder /class. A sync looks only at the files written since the one before
// (a file's node, length and time of its last write tell), so that a sync after
// a key costs the one file it wrote, however many the folder holds.
Velkora.folder = (() => {
  'use strict';
  const Folder = '/class';
  const pathOf = (name) => Folder + '/' + name;
  const sameBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);

  function fileNodes() {
    const nodes = new Map();
    for (const name of FS.readdir(Folder)) {
      if (name === '.' || name === '..') continue;
      const node = FS.lookupPath(pathOf(name)).node;
      if (FS.isFile(node.mode)) nodes.set(name, node);
    }
    return nodes;
  }

  return {
    Folder,
    pathOf,
    // The folder's files: name -> bytes.
    files() {
      const files = new Map();
      fileNodes().forEach((node, name) => files.set(name, FS.readFile(pathOf(name))));
      return files;
    },
    // What changed against `kept` (name -> {bytes, node, size, time}, as the
    // last sync left it): the files written since, with their bytes before and
    // now, and the names gone. `kept` is brought up to date.
    changes(kept) {
      const started = Date.now();
      const nodes = fileNodes();
      const changed = [];
      nodes.forEach((node, name) => {
        const before = kept.get(name);
        // A write stamps its node with the time; one as late as the last sync may have followed it.
        if (before && before.node === node.id && before.size === node.usedBytes && node.timestamp < before.time) return;
        const bytes = FS.readFile(pathOf(name));
        if (!before || !sameBytes(before.bytes, bytes)) changed.push({name, before: before && before.bytes, bytes});
        kept.set(name, {bytes, node: node.id, size: node.usedBytes, time: started});
      });
      const removed = [...kept.keys()].filter((name) => !nodes.has(name));
      return {changed, removed};
    },
    // Records the file that stands in the folder under that name as kept.
    keep(kept, name) {
      const node = FS.lookupPath(pathOf(name)).node;
      kept.set(name, {bytes: FS.readFile(pathOf(name)), node: node.id, size: node.usedBytes, time: Date.now()});
    },
  };
})();

// The class folder in the browser. The program works on files in memory, in
// the folder /class; every fsync of the program (web_library.js) writes the
// folder's changes to IndexedDB in one transaction of strict durability and
// waits until it is complete, so a record is kept before the program goes on,
// whatever happens to the tab afterwards. One set of files per page origin.
Velkora.localStore = (() => {
  'use strict';
  const Folder = Velkora.folder.Folder;
  const DatabaseName = 'velkora';
  const StoreName = 'files';

  let database = null;     // null where the browser keeps no IndexedDB for the page
  const kept = new Map();  // name -> the file as it stands in IndexedDB (Velkora.folder.changes)
  let writes = Promise.resolve();
  let opening = null;      // the database, opened while the program's WebAssembly compiles
  let reading = null;      // the files kept, read once the class folder is held

  const result = (request) =>
    new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });

  function openDatabase() {
    const request = indexedDB.open(DatabaseName, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(StoreName);
    return result(request);
  }

  const pathOf = Velkora.folder.pathOf;

  // The files kept ([names, contents]); null where the browser keeps nothing for the page.
  async function readKept() {
    try {
      database = await (opening || openDatabase());
    } catch (error) {
      console.warn('Velkora: no IndexedDB for this page:', error);
      return null;
    }
    const store = database.transaction(StoreName, 'readonly').objectStore(StoreName);
    return Promise.all([result(store.getAllKeys()), result(store.getAll())]);
  }

  async function writeChanges() {
    if (!database) return;
    const before = new Map(kept);
    const {changed, removed} = Velkora.folder.changes(kept);
    if (changed.length === 0 && removed.length === 0) return;
    await new Promise((resolve, reject) => {
      const transaction = database.transaction(StoreName, 'readwrite', {durability: 'strict'});
      const store = transaction.objectStore(StoreName);
      changed.forEach(({name, bytes}) => store.put(bytes, name));
      for (const name of removed) store.delete(name);
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error || new Error('IndexedDB transaction aborted'));
    }).catch((error) => {
      // Not kept: the next sync writes these files again.
      kept.clear();
      before.forEach((file, name) => kept.set(name, file));
      throw error;
    });
    for (const name of removed) kept.delete(name);
  }

  // Writes the folder's changes; the writes follow each other in order.
  function persist() {
    const done = writes.then(writeChanges);
    writes = done.catch(() => {});
    return done;
  }

  return {
    Folder,
    // Opens the database while the WebAssembly compiles, and reads the files
    // kept as soon as `held` (the class folder held for this tab) resolves.
    open(held) {
      opening = opening || openDatabase();
      opening.catch(() => {});  // told by load
      reading = held.then(readKept);
    },
    // Mounts the folder with the files kept for this origin; false when the
    // browser keeps nothing for the page (the files then last as long as it).
    async load() {
      const ClassFolder = Object.assign({}, MEMFS, {
        syncfs: (mount, populate, callback) => persist().then(() => callback(null), callback),
      });
      FS.mkdir(Folder);
      FS.mount(ClassFolder, {}, Folder);
      const files = await reading;
      if (!files) return false;
      // Indexed, not taken apart: the toolchain's minifier loses names taken apart from a variable.
      const names = files[0];
      const contents = files[1];
      names.forEach((name, i) => {
        FS.writeFile(pathOf(name), contents[i]);
        Velkora.folder.keep(kept, name);
      });
      if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
      return true;
    },
    files: Velkora.folder.files,
    // Puts files into the folder (name -> bytes) and keeps them.
    async putFiles(files) {
      files.forEach((bytes, name) => FS.writeFile(pathOf(name), bytes));
      await persist();
    },
    exists: (name) => FS.analyzePath(pathOf(name)).exists,
  };
})();
