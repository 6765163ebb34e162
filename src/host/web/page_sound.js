// The beeper through Web Audio: the machine's segments as square waves, scheduled
// on the audio clock. The lanes mix as in the window host: at every moment the
// highest lane that sounds a note is heard, and the lanes below keep their times
// underneath (a rest lets them through). Each heard stretch is one oscillator;
// a note that comes later (a bell over the music) cuts the stretches it covers
// and the rest is scheduled anew. Browsers start audio only after a touch or a
// key, so nothing sounds before start().
Velkora.sound = (() => {
  'use strict';
  const Volume = 0.15;
  const LeadSeconds = 0.03;       // room for the audio thread to take a note scheduled now
  const MaximumDriftSeconds = 0.05;
  const IdleSuspendMs = 2000;     // a silent context is suspended, so that it costs no CPU

  let context = null;
  let output = null;
  let muted = false;
  let offsetSeconds = 0;          // audio time minus page time, in seconds
  let notes = [];                 // {lane, frequency, start, end}, page milliseconds; notes only
  let pieces = [];                // {source, start, end} scheduled
  let idleTimer = 0;

  const running = () => context !== null && context.state === 'running';

  function followClock() {
    const offset = context.currentTime - performance.now() / 1000;
    if (Math.abs(offset - offsetSeconds) > MaximumDriftSeconds) offsetSeconds = offset;
  }

  const audioTime = (ms) => Math.max(context.currentTime, ms / 1000 + offsetSeconds + LeadSeconds);

  // The note heard over [from, to): the highest lane's note that covers it all.
  function heardNote(from, to) {
    let heard = null;
    for (const note of notes)
      if (note.start <= from && note.end >= to && (!heard || note.lane > heard.lane)) heard = note;
    return heard;
  }

  function play(note, start, end) {
    const source = new OscillatorNode(context, {type: 'square', frequency: Math.min(note.frequency, 20000)});
    source.connect(output);
    source.onended = () => source.disconnect();
    source.start(audioTime(start));
    source.stop(audioTime(end));
    pieces.push({source, start, end});
  }

  // Schedules what is heard from `fromMs` on, after cutting what was scheduled for then.
  function reschedule(fromMs) {
    if (!running()) return;
    followClock();
    const now = performance.now();
    const from = Math.max(fromMs, now);
    notes = notes.filter((note) => note.end > now);
    for (const piece of pieces) {
      if (piece.end <= from) continue;
      piece.end = Math.max(from, piece.start);
      piece.source.stop(audioTime(piece.end));
    }
    pieces = pieces.filter((piece) => piece.end > now && piece.end > piece.start);
    const times = new Set([from]);
    for (const note of notes) {
      if (note.start > from) times.add(note.start);
      if (note.end > from) times.add(note.end);
    }
    const sorted = [...times].sort((a, b) => a - b);
    let current = null;
    for (let i = 0; i + 1 < sorted.length; ++i) {
      const note = heardNote(sorted[i], sorted[i + 1]);
      if (current && note === current.note) {
        current.end = sorted[i + 1];
        continue;
      }
      if (current) play(current.note, current.start, current.end);
      current = note ? {note, start: sorted[i], end: sorted[i + 1]} : null;
    }
    if (current) play(current.note, current.start, current.end);
    suspendWhenSilent();
  }

  function suspendWhenSilent() {
    clearTimeout(idleTimer);
    const last = Math.max(0, ...notes.map((note) => note.end));
    idleTimer = setTimeout(() => {
      if (notes.every((note) => note.end < performance.now()) && running()) context.suspend();
    }, Math.max(0, last - performance.now()) + IdleSuspendMs);
  }

  function resume() {
    if (!context || context.state === 'running') return;
    context.resume().then(() => reschedule(performance.now()), () => {});
  }

  return {
    // Called in the handler of a touch or a key: browsers allow sound from then on.
    start() {
      if (context) return resume();
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      context = new Context();
      output = context.createGain();
      output.gain.value = muted ? 0 : Volume;
      output.connect(context.destination);
      offsetSeconds = context.currentTime - performance.now() / 1000;
      // What was queued before (the rest of a tune) sounds from now on.
      if (running()) reschedule(performance.now());
      else resume();
    },
    // One segment; `start` in page milliseconds (performance.now), `length` in seconds.
    queue(start, frequency, length, lane) {
      if (!(frequency > 0) || !(length > 0)) return;
      notes.push({lane, frequency, start, end: start + length * 1000});
      if (running()) return reschedule(start);
      const now = performance.now();
      notes = notes.filter((note) => note.end > now);
      resume();
    },
    setMuted(on) {
      muted = on;
      if (output) output.gain.value = on ? 0 : Volume;
    },
  };
})();
