// The class list at the name entry: on a page served by the class server, the
// names of the class's pupils to tap, beside the picture, while the program
// reads a line; a typed name that is not on the list is asked about before
// the program takes it, so that a typo does not start a new pupil's file. A
// pupil launched from the school's portal has the name entered at once.
Velkora.classList = (() => {
  'use strict';
  const $ = (id) => document.getElementById(id);
  let pupils = [];           // {name, learner}: the register's name, the learner field it enters
  let page = null;          // {deliver, Kind, Key} from page.js
  let reading = false;      // the program reads a line
  let typed = [];           // the characters typed into that line so far
  let heldReturn = null;    // a Return held while the question is open
  let launched = false;     // a pupil launched from the portal: the name is theirs, no list to tap

  const folded = (name) => name.replace(/[\s\u3000]/g, '').replace(/[a-z]/g, (c) => c.toUpperCase());
  const onList = (name) => pupils.some((pupil) => folded(pupil.learner) === folded(name) || folded(pupil.name) === folded(name));
  // The list as the server gives it: pupils with the register's names, or (an older server) names alone.
  function pupilsOf(answer) {
    if (Array.isArray(answer.pupils)) {
      return answer.pupils.filter((p) => p && typeof p.learner === 'string' && p.learner)
        .map((p) => ({name: typeof p.name === 'string' && p.name ? p.name : p.learner, learner: p.learner}));
    }
    if (Array.isArray(answer.names)) {
      return answer.names.filter((name) => typeof name === 'string').map((name) => ({name, learner: name}));
    }
    return pupils;
  }

  // Only a page from the class server has a list; a file or a plain web server has none.
  async function load() {
    if (!/^https?:$/.test(location.protocol)) return;
    try {
      const response = await fetch('api/class-list', {cache: 'no-store', credentials: 'same-origin'});
      if (!response.ok) return;
      const answer = await response.json();
      pupils = pupilsOf(answer);
    } catch (error) {}  // offline: the list as it was
    show();
  }

  function show() {
    const panel = $('class-names');
    const visible = reading && pupils.length > 0 && !launched;
    if (visible) {
      panel.replaceChildren(...pupils.map((pupil) => {
        const button = document.createElement('button');
        button.type = 'button';
        button.tabIndex = -1;
        button.textContent = pupil.name;
        button.dataset.learner = pupil.learner;
        button.addEventListener('click', () => choose(pupil.learner));
        return button;
      }));
    }
    if (panel.hidden === !visible) return;
    panel.hidden = !visible;
    window.dispatchEvent(new Event('resize'));
  }

  function clearLine() {
    for (let i = typed.length; i > 0; --i) page.deliver({kind: page.Kind.Key, key: page.Key.Backspace, graph: false});
    typed = [];
  }

  // A tapped name takes the place of what was typed and its learner field is entered.
  function choose(name) {
    if (!reading) return;
    clearLine();
    page.deliver({kind: page.Kind.Typed, text: name});
    page.deliver({kind: page.Kind.Key, key: page.Key.Return, graph: false});
  }

  function ask(name) {
    const dialog = $('class-names-question');
    dialog.querySelector('p').textContent = `「${name}」は名簿にない名前です。この名前で始めますか？`;
    dialog.showModal();
    dialog.querySelector('.fix').focus();
  }

  function answer(start) {
    const dialog = $('class-names-question');
    if (dialog.open) dialog.close();
    const held = heldReturn;
    heldReturn = null;
    if (!held) return;
    if (start) {
      typed = [];
      page.deliver(held);
    } else {
      clearLine();
    }
  }

  // Called for every input before the program gets it: true when it is kept back.
  function holdsBack(input) {
    if (heldReturn) return true;  // the question is open
    if (!reading || !page) return false;
    const Kind = page.Kind;
    const Key = page.Key;
    if (input.kind === Kind.Typed) {
      typed.push(...input.text);
    } else if (input.kind === Kind.Key && input.key === Key.Character && !input.graph) {
      typed.push(String.fromCharCode(input.character));
    } else if (input.kind === Kind.Key && input.key === Key.Backspace) {
      typed.pop();
    } else if (input.kind === Kind.Key && input.key === Key.Return) {
      const name = typed.join('').trim();
      if (pupils.length > 0 && name && !onList(name)) {
        heldReturn = input;
        ask(name);
        return true;
      }
      typed = [];
    } else if (input.kind === Kind.Key && input.key === Key.Escape) {
      typed = [];
    }
    return false;
  }

  // The launched pupil's name, entered each time the name entry asks for it.
  async function enterLaunched() {
    const remote = Velkora.remoteStore && Velkora.remoteStore.active ? Velkora.remoteStore : null;
    const learner = remote ? await remote.launchedLearner() : null;
    if (!learner) return;
    launched = true;
    show();
    if (reading && typed.length === 0) choose(learner);
  }

  function textExpected(expected) {
    if (expected === reading) return;
    reading = expected;
    typed = [];
    show();
    if (expected) {
      load();
      enterLaunched();
    }
  }

  function install(pageSide) {
    page = pageSide;
    const dialog = $('class-names-question');
    dialog.querySelector('.fix').addEventListener('click', () => answer(false));
    dialog.querySelector('.start').addEventListener('click', () => answer(true));
    dialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      answer(false);
    });
    $('class-names').addEventListener('pointerdown', (event) => event.preventDefault());  // the input method keeps its focus
  }

  // The class's names, fetched once the page's first picture is drawn (page.js).
  return {install, load, holdsBack, textExpected, isAsking: () => heldReturn !== null};
})();
