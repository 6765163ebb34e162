// The teacher's view of the class folder: every pupil's files (wrong answers,
// work file, answer log), each one to download as it is (the same bytes as the
// desktop program's files), all of them as one ZIP archive, and files or
// archives loaded back in.
var VelkoraFiles = (() => {
  'use strict';
  const RecordLength = 14;
  const LargestFile = 1 << 20;
  const LongestNameBytes = 200;
  const $ = (id) => document.getElementById(id);

  // A name the program may look for: a pupil's file, no folder, nothing unprintable.
  function acceptableName(name) {
    return /^(HDATA|BAIKAI|HLOG)/.test(name) && !/[\u0000-\u001f\u007f/\\]/.test(name) &&
        new TextEncoder().encode(name).length <= LongestNameBytes;
  }

  // The pupils' files, without the program's own passing ones (a file being
  // replaced is written under a name with a dot first).
  const pupilFiles = () => [...VelkoraStore.files()].filter(([name]) => !name.startsWith('.'));

  function save(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function show(message) {
    $('files-message').textContent = message;
  }

  function refresh() {
    const list = $('files-list');
    list.replaceChildren();
    const files = pupilFiles().sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    files.forEach(([name, bytes]) => {
      const row = list.insertRow();
      row.insertCell().textContent = name;
      row.insertCell().textContent = String(Math.floor(bytes.length / RecordLength));
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'ダウンロード';
      button.addEventListener('click', () => save(name, bytes));
      row.insertCell().append(button);
    });
    if (files.length === 0) list.insertRow().insertCell().textContent = 'まだファイルはありません。';
    $('download-all').disabled = files.length === 0;
  }

  function archiveName() {
    const now = new Date();
    const pad = (n) => String(n).padStart(2, '0');
    return `velkora-${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}.zip`;
  }

  async function load(chosen) {
    const accepted = new Map();
    const refused = [];
    for (const file of chosen) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      let entries;
      try {
        entries = VelkoraZip.isArchive(bytes) ? await VelkoraZip.read(bytes) : [[file.name, bytes]];
      } catch (error) {
        refused.push(`${file.name}: ${error.message}`);
        continue;
      }
      entries.forEach(([name, content]) => {
        if (!acceptableName(name)) refused.push(`${name}: HDATA、BAIKAI か HLOG で始まる学習者のファイルではありません`);
        else if (content.length > LargestFile) refused.push(`${name}: 大きすぎます`);
        else accepted.set(name, content);
      });
    }
    const replaced = [...accepted.keys()].filter((name) => VelkoraStore.exists(name));
    if (replaced.length > 0 && !confirm(`次のファイルを読み込んだもので置き換えます。よろしいですか?\n${replaced.join('\n')}`)) {
      accepted.clear();
      refused.push('読み込みをやめました');
    }
    if (accepted.size > 0) {
      try {
        await VelkoraStore.putFiles(accepted);
      } catch (error) {
        refused.push(`保存できませんでした: ${error.message}`);
      }
    }
    refresh();
    show([accepted.size > 0 ? `${accepted.size} 個のファイルを読み込みました。` : '', ...refused].filter(Boolean).join('\n'));
  }

  function open() {
    show('');
    refresh();
    $('files-dialog').showModal();
  }

  function install() {
    $('files-button').addEventListener('click', open);
    $('files-close').addEventListener('click', () => $('files-dialog').close());
    $('download-all').addEventListener('click', () => save(archiveName(), VelkoraZip.write(pupilFiles())));
    $('load-files').addEventListener('change', (event) => {
      const chosen = [...event.target.files];
      event.target.value = '';
      load(chosen);
    });
  }

  return {install, isOpen: () => $('files-dialog').open};
})();
