// The teacher's view of the class folder: every pupil's files (wrong answers,
// work file, answer log) listed together by pupil, each one to download as it
// is (the same bytes as the desktop program's files), all of them as one ZIP
// archive, and files or archives loaded back in within the limits the dialog
// states, which hold years of a pupil's work.
Velkora.files = (() => {
  'use strict';
  const RecordLength = 14;
  const MiB = 1 << 20;
  // A year of daily tests writes about 7 MiB of answer log and well under 1 MiB of wrong answers.
  const LargestLog = 64 * MiB;
  const LargestRecordFile = 16 * MiB;
  const LargestLoad = 256 * MiB;  // all that one loading reads, archives unpacked
  const ProgressFrom = MiB;       // a load this large tells how far it got
  const LongestNameBytes = 200;
  const Kinds = ['HDATA', 'BAIKAI', 'HLOG'];
  const $ = (id) => document.getElementById(id);

  const kindOf = (name) => Kinds.find((kind) => name.startsWith(kind));
  const largestOf = (name) => (kindOf(name) === 'HLOG' ? LargestLog : LargestRecordFile);
  // The pupil a file belongs to: its name without the kind and the log's .csv.
  const pupilOf = (name) => name.slice(kindOf(name).length).replace(/\.csv$/, '');
  const megabytes = (bytes) => `${Math.round(bytes / MiB)} MB`;

  // What a file holds: wrong answers by their 14-byte records, an answer log by its events (a line each, after the header).
  function contentsOf(name, bytes) {
    if (kindOf(name) !== 'HLOG') return `記録 ${Math.floor(bytes.length / RecordLength)} 件`;
    let lines = 0;
    for (const byte of bytes) if (byte === 0x0a) ++lines;
    return `できごと ${Math.max(0, lines - 1)} 件`;
  }

  // A name the program may look for: a pupil's file, no folder, nothing unprintable.
  function acceptableName(name) {
    return /^(HDATA|BAIKAI|HLOG)/.test(name) && !/[\u0000-\u001f\u007f/\\]/.test(name) &&
        new TextEncoder().encode(name).length <= LongestNameBytes;
  }

  // The pupils' files, without the program's own passing ones (a file being
  // replaced is written under a name with a dot first).
  const pupilFiles = () => [...Velkora.store.files()].filter(([name]) => !name.startsWith('.'));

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

  const compare = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

  function refresh() {
    const list = $('files-list');
    list.replaceChildren();
    const files = pupilFiles().filter(([name]) => kindOf(name))
        .sort(([a], [b]) => compare(pupilOf(a), pupilOf(b)) || Kinds.indexOf(kindOf(a)) - Kinds.indexOf(kindOf(b)) || compare(a, b));
    let pupil = null;
    files.forEach(([name, bytes]) => {
      if (pupilOf(name) !== pupil) {
        pupil = pupilOf(name);
        const heading = list.insertRow();
        heading.className = 'pupil';
        const cell = heading.insertCell();
        cell.colSpan = 3;
        cell.textContent = pupil || '名前なし';
      }
      const row = list.insertRow();
      row.insertCell().textContent = name;
      const contents = row.insertCell();
      contents.textContent = contentsOf(name, bytes);
      if (bytes.length > largestOf(name)) contents.textContent += `（${megabytes(largestOf(name))} を超えていて、読み込み直せません）`;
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

  function progress(text) {
    $('files-progress').textContent = text;
  }

  // The files chosen, archives opened: [{name, size, content()}], nothing
  // read beyond the sizes declared; what cannot be taken goes to `refused`.
  async function entriesOf(chosen, refused) {
    const entries = [];
    for (const file of chosen) {
      if (file.size > LargestLoad) {
        refused.push(`${file.name}: ${megabytes(LargestLoad)} を超えるファイルは読み込めません`);
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (!Velkora.zip.isArchive(bytes)) {
        entries.push({name: file.name, size: bytes.length, content: async () => bytes});
        continue;
      }
      try {
        const inside = Velkora.zip.entries(bytes);
        const names = inside.map((entry) => entry.name);
        const twice = names.find((name, i) => names.indexOf(name) !== i);
        if (twice !== undefined) throw new Error(`同じ名前のファイル (${twice}) が二つ入っています。どちらを読み込むか決められません。`);
        entries.push(...inside);
      } catch (error) {
        refused.push(`${file.name}: ${error.message}`);
      }
    }
    return entries;
  }

  async function load(chosen) {
    const accepted = new Map();
    const refused = [];
    const entries = await entriesOf(chosen, refused);
    // Every size is known before anything is unpacked: an archive that would fill the memory is refused whole.
    const taken = entries.filter(({name, size}) => {
      if (!acceptableName(name)) refused.push(`${name}: HDATA、BAIKAI か HLOG で始まる児童のファイルではありません`);
      else if (size > largestOf(name)) refused.push(`${name}: 大きすぎます（${megabytes(largestOf(name))} まで）`);
      else return true;
      return false;
    });
    const total = taken.reduce((sum, {size}) => sum + size, 0);
    if (total > LargestLoad) {
      refused.push(`合わせて ${megabytes(total)} あり、一度に読み込める ${megabytes(LargestLoad)} を超えます`);
      taken.length = 0;
    }
    let done = 0;
    for (let i = 0; i < taken.length; ++i) {
      const {name, size, content} = taken[i];
      if (total >= ProgressFrom) progress(`読み込み中… ${i + 1} / ${taken.length} 個目（${Math.floor((100 * done) / total)} %）`);
      try {
        if (accepted.has(name)) throw new Error('同じ名前のファイルが二つあります');
        accepted.set(name, await content());
      } catch (error) {
        refused.push(`${name}: ${error.message}`);
      }
      done += size;
    }
    progress('');
    const replaced = [...accepted.keys()].filter((name) => Velkora.store.exists(name));
    if (replaced.length > 0 && !confirm(`次のファイルを読み込んだもので置き換えます。よろしいですか?\n${replaced.join('\n')}`)) {
      accepted.clear();
      refused.push('読み込みをやめました');
    }
    if (accepted.size > 0) {
      try {
        await Velkora.store.putFiles(accepted);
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
    $('files-limits').textContent = `読み込めるのは、児童のファイル（HDATA、BAIKAI）が ${megabytes(LargestRecordFile)}、` +
        `記録（HLOG…csv）が ${megabytes(LargestLog)} までで、一度に合わせて ${megabytes(LargestLoad)} までです。`;
    $('files-button').addEventListener('click', open);
    $('files-close').addEventListener('click', () => $('files-dialog').close());
    $('download-all').addEventListener('click', () => save(archiveName(), Velkora.zip.write(pupilFiles())));
    $('load-files').addEventListener('change', (event) => {
      const chosen = [...event.target.files];
      event.target.value = '';
      load(chosen);
    });
  }

  return {install, isOpen: () => $('files-dialog').open};
})();
