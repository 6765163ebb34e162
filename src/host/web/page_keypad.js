// The on-screen keypad: the keys the program's current screen takes (the
// digits and the tile diagram during a problem, the menu's commands at the
// menu, Return where a name is typed), each as large as the page allows, placed
// beside or below the picture, whichever leaves the picture larger, so that
// the whole picture and every key are seen at once on any screen.
Velkora.keypad = (() => {
  'use strict';
  const SmallestKey = 44;  // CSS px: a fingertip
  const KeySizes = [72, 64, 56, 48, SmallestKey];
  // A larger key is worth this much of the picture's size, no more.
  const PictureKept = 0.97;
  const Gap = 6;
  const Padding = 6;
  const Width = 640;
  const Height = 400;
  const $ = (id) => document.getElementById(id);
  const Key = Velkora.numbers.Key;
  const KeyNames = {
    [Key.Return]: '⏎', [Key.Escape]: 'ESC', [Key.Backspace]: 'BS', [Key.Tab]: 'TAB',
    [Key.Up]: '↑', [Key.Down]: '↓', [Key.Left]: '←', [Key.Right]: '→',
  };

  let offered = '';
  let typing = false;  // the program reads a line: the device's keyboard is offered too

  // "key character function graph\tlabel" lines -> the keys, each with what it sends.
  function parse(lines) {
    return lines.split('\n').filter(Boolean).map((line) => {
      const tab = line.indexOf('\t');
      const [key, character, functionNumber, graph] = line.slice(0, tab).split(' ').map(Number);
      // The label as short as a key holds: a note in brackets is left to the picture.
      const label = line.slice(tab + 1).replace(/[（(].*$/, '').trim();
      const name = key === Key.Function ? `f·${functionNumber}`
          : key === Key.Character ? String.fromCharCode(character).toUpperCase() : KeyNames[key];
      return {input: {key, character, function: functionNumber, graph: graph === 1}, name, label};
    });
  }

  function button(name, label, data) {
    const element = document.createElement('button');
    element.type = 'button';
    element.tabIndex = -1;
    element.append(name);
    if (label) {
      const small = document.createElement('small');
      small.textContent = label;
      element.append(small);
      element.classList.add('wide');
      element.title = `${name} ${label}`;
    }
    Object.assign(element.dataset, {name}, data);
    return element;
  }

  function render() {
    const keys = parse(offered).map(({input, name, label}) =>
      button(name, label, {key: input.key, character: input.character, function: input.function, graph: input.graph ? '1' : ''}));
    if (typing) {
      const device = button('あ', '文字', {});
      device.id = 'type-text';
      keys.unshift(device);
    }
    $('keypad').replaceChildren(...keys);
  }

  // Rows of `columns` cells the keys fill, a labelled key taking two cells
  // where a row has two (the grid packs them densely, as here).
  function rowsFor(cells, columns) {
    const rows = [];
    for (const width of cells) {
      const span = Math.min(width, columns);
      const row = rows.find((free) => free >= span);
      if (row === undefined) rows.push(columns - span);
      else rows[rows.indexOf(row)] -= span;
    }
    return rows.length;
  }

  const extent = (count, size) => count * size + (count - 1) * Gap + 2 * Padding;

  // The placement that leaves the picture largest, with the largest keys that
  // keep nearly that much of it: {below, columns, size}.
  function bestLayout(cells, width, height) {
    const layouts = [];
    for (const size of KeySizes) {
      for (let columns = 1; columns <= cells.length * 2; ++columns) {
        const rows = rowsFor(cells, columns);
        for (const below of [false, true]) {
          const keysWidth = extent(columns, size);
          const keysHeight = extent(rows, size);
          const stageWidth = below ? width : width - keysWidth;
          const stageHeight = below ? height - keysHeight : height;
          if ((below ? keysWidth > width : keysHeight > height) || stageWidth <= 0 || stageHeight <= 0) continue;
          layouts.push({below, columns, size, rows, picture: Math.min(stageWidth / Width, stageHeight / Height)});
        }
      }
    }
    if (layouts.length === 0) return null;
    const largest = Math.max(...layouts.map((layout) => layout.picture));
    const good = layouts.filter((layout) => layout.picture >= largest * PictureKept);
    // The largest keys, then the largest picture among them, then the fewest rows.
    return good.sort((a, b) => b.size - a.size || b.picture - a.picture || a.rows - b.rows)[0];
  }

  // Lays the page out for the room the strip leaves: the keypad's place, its
  // columns and key size, as CSS variables the page's grid reads.
  function layout() {
    const app = $('app');
    const keypad = $('keypad');
    const shown = !keypad.hidden && keypad.children.length > 0;
    const room = {width: app.clientWidth, height: app.clientHeight - $('strip').offsetHeight};
    const cells = [...keypad.children].map((key) => (key.classList.contains('wide') ? 2 : 1));
    const chosen = shown ? bestLayout(cells, room.width, room.height) : null;
    app.classList.toggle('keys-below', Boolean(chosen && chosen.below));
    app.classList.toggle('keys-beside', Boolean(chosen && !chosen.below));
    if (!chosen) return;
    keypad.dataset.columns = String(chosen.columns);
    keypad.style.setProperty('--columns', String(chosen.columns));
    keypad.style.setProperty('--key', `${chosen.size}px`);
  }

  return {
    // Keys the program offers now (web_host.cpp's lines) and whether it reads a line.
    offer(lines, readsLine) {
      if (lines === offered && readsLine === typing) return;
      offered = lines;
      typing = readsLine;
      render();
      layout();
    },
    // The input a key of the keypad sends, or null for the device's keyboard key.
    inputOf(element) {
      const data = element.dataset;
      if (data.key === undefined) return null;
      return {key: Number(data.key), character: Number(data.character), function: Number(data.function), graph: data.graph === '1'};
    },
    layout,
  };
})();
