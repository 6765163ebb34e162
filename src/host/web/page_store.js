// The class folder in the browser. The program works on files in memory, in
// the folder /class; every fsync of the program (web_library.js) writes the
// folder's changes to IndexedDB in one transaction of strict durability and
// waits until it is complete, so a record is kept before the program goes on,
// whatever happens to the tab afterwards. One set of files per page origin.
var VelkoraStore = (() => {
  'use strict';
  const Folder = '/class';
  const DatabaseName = 'velkora';
  const StoreName = 'files';

  let database = null;     // null where the browser keeps no IndexedDB for the page
  const kept = new Map();  // name -> bytes as they stand in IndexedDB
  let writes = Promise.resolve();
  let opening = null;      // the database, opened while the program's WebAssembly compiles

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

  const pathOf = (name) => Folder + '/' + name;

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

  // The folder's files: name -> bytes.
  function folderFiles() {
    const files = new Map();
    for (const name of FS.readdir(Folder)) {
      if (name !== '.' && name !== '..' && FS.isFile(FS.stat(pathOf(name)).mode))
        files.set(name, FS.readFile(pathOf(name)));
    }
    return files;
  }

  const sameBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);

  async function writeChanges() {
    const files = folderFiles();
    const changed = [...files].filter(([name, bytes]) => !kept.has(name) || !sameBytes(kept.get(name), bytes));
    const removed = [...kept.keys()].filter((name) => !files.has(name));
    if (!database || (changed.length === 0 && removed.length === 0)) return;
    await new Promise((resolve, reject) => {
      const transaction = database.transaction(StoreName, 'readwrite', {durability: 'strict'});
      const store = transaction.objectStore(StoreName);
      changed.forEach(([name, bytes]) => store.put(bytes, name));
      for (const name of removed) store.delete(name);
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error || new Error('IndexedDB transaction aborted'));
    });
    changed.forEach(([name, bytes]) => kept.set(name, bytes));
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
    // Opens the database early: the files are read once the class folder is held (load).
    open() {
      opening = opening || openDatabase();
      opening.catch(() => {});  // told by load
    },
    // Mounts the folder with the files kept for this origin; false when the
    // browser keeps nothing for the page (the files then last as long as it).
    async load() {
      const ClassFolder = Object.assign({}, MEMFS, {
        syncfs: (mount, populate, callback) => persist().then(() => callback(null), callback),
      });
      FS.mkdir(Folder);
      FS.mount(ClassFolder, {}, Folder);
      const files = await readKept();
      if (!files) return false;
      // Indexed, not taken apart: the toolchain's minifier loses names taken apart from a variable.
      const names = files[0];
      const contents = files[1];
      names.forEach((name, i) => {
        FS.writeFile(pathOf(name), contents[i]);
        kept.set(name, contents[i]);
      });
      if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
      return true;
    },
    files: folderFiles,
    // Puts files into the folder (name -> bytes) and keeps them.
    async putFiles(files) {
      files.forEach((bytes, name) => FS.writeFile(pathOf(name), bytes));
      await persist();
    },
    exists: (name) => FS.analyzePath(pathOf(name)).exists,
  };
})();
