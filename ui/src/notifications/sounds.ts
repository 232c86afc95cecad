// Short synthesised sounds: sine notes through a gain envelope. One audio
// context per window, made on first use.

interface Note {
  frequency: number;
  /** Seconds after the audio clock's current time. */
  start: number;
  peak: number;
  attack: number;
  release: number;
  stop: number;
}

let context: AudioContext | null = null;

function audio(): AudioContext {
  if (!context) context = new AudioContext();
  return context;
}

function playNote(ctx: AudioContext, t: number, note: Note): void {
  const osc = ctx.createOscillator();
  const gain = ctx.createGain();
  osc.type = "sine";
  osc.frequency.value = note.frequency;
  const s = t + note.start;
  gain.gain.setValueAtTime(0.0001, s);
  gain.gain.exponentialRampToValueAtTime(note.peak, s + note.attack);
  gain.gain.exponentialRampToValueAtTime(0.0001, s + note.release);
  osc.connect(gain);
  gain.connect(ctx.destination);
  osc.start(s);
  osc.stop(s + note.stop);
}

async function play(notes: Note[], failure: string): Promise<void> {
  try {
    const ctx = audio();
    if (ctx.state === "suspended") await ctx.resume();
    const t = ctx.currentTime;
    for (const note of notes) playNote(ctx, t, note);
  } catch (err) {
    console.error(failure, err);
  }
}

const chimeNote = (frequency: number, start: number): Note => ({
  frequency,
  start,
  peak: 0.12,
  attack: 0.012,
  release: 0.35,
  stop: 0.4,
});

export function playChime(): Promise<void> {
  return play([chimeNote(880, 0), chimeNote(1108.73, 0.09)], "[chime] playback failed:");
}

export function playBell(): Promise<void> {
  return play(
    [{ frequency: 659.26, start: 0, peak: 0.08, attack: 0.01, release: 0.15, stop: 0.2 }],
    "[bell] playback failed:",
  );
}
