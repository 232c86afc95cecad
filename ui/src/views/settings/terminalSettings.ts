// The Terminal section's form: loaded once from the configuration, saved
// 500 ms after the last change with out-of-range values clamped on the way
// out (the form keeps what the user typed).

import { reactive, ref, watch } from "vue";
import { defaultTerminalConfig, getConfig, setTerminalPrefs } from "../../backend/commandClient";
import { errorText } from "../../backend/errorMarkers";
import type { TerminalPrefs } from "../../backend/wireTypes";
import { setConfirmCloseRunning, setStartupView } from "../../stores/uiPrefs";

export const AUTOSAVE_DELAY_MS = 500;
export const FONT_SIZE_RANGE = { min: 6, max: 72 };
export const LINE_HEIGHT_RANGE = { min: 0.8, max: 3 };

/** The form shows an absent shell as empty text. */
export interface TerminalForm extends Omit<TerminalPrefs, "shell"> {
  shell: string;
}

export interface StatusNote {
  tone: "ok" | "err";
  text: string;
}

function clamp(value: number, range: { min: number; max: number }): number {
  return Math.min(range.max, Math.max(range.min, value));
}

export function formFromPrefs(prefs: TerminalPrefs): TerminalForm {
  return {
    font_family: prefs.font_family,
    font_size: prefs.font_size,
    line_height: prefs.line_height,
    shell: prefs.shell ?? "",
    login_shell: prefs.login_shell,
    scrollback_lines: prefs.scrollback_lines,
  };
}

export function prefsFromForm(form: TerminalForm): TerminalPrefs {
  return {
    font_family: form.font_family.trim(),
    font_size: clamp(form.font_size, FONT_SIZE_RANGE),
    line_height: clamp(form.line_height, LINE_HEIGHT_RANGE),
    shell: form.shell.trim() === "" ? null : form.shell.trim(),
    login_shell: form.login_shell,
    scrollback_lines: Math.max(0, Math.round(form.scrollback_lines)),
  };
}

export function useTerminalSettings() {
  const form = reactive<TerminalForm>(formFromPrefs({
    font_family: "", font_size: 13, line_height: 1.2, shell: null, login_shell: true, scrollback_lines: 0,
  }));
  const loaded = ref(false);
  const note = ref<StatusNote | null>(null);
  let timer: ReturnType<typeof setTimeout> | null = null;

  async function save(): Promise<void> {
    timer = null;
    if (form.font_family.trim() === "") {
      note.value = { tone: "err", text: "Add at least one font." };
      return;
    }
    note.value = null;
    try {
      await setTerminalPrefs(prefsFromForm(form));
      note.value = { tone: "ok", text: "Saved." };
    } catch (err) {
      note.value = { tone: "err", text: `Save failed: ${errorText(err)}` };
    }
  }

  watch(
    form,
    () => {
      if (!loaded.value) return;
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => void save(), AUTOSAVE_DELAY_MS);
    },
    { deep: true, flush: "sync" },
  );

  async function load(): Promise<void> {
    try {
      Object.assign(form, formFromPrefs(await getConfig()));
      loaded.value = true;
    } catch (err) {
      console.error("[settings] get_config failed:", err);
    }
  }

  async function resetToDefaults(): Promise<void> {
    try {
      const defaults = await defaultTerminalConfig();
      Object.assign(form, formFromPrefs(defaults));
      setConfirmCloseRunning(defaults.ui.confirm_close_running);
      setStartupView(defaults.ui.startup_view);
      note.value = { tone: "ok", text: "Reset to defaults." };
    } catch (err) {
      note.value = { tone: "err", text: `Reset failed: ${errorText(err)}` };
    }
  }

  /** Saves a change still waiting for its timer, so leaving never drops it. */
  function flush(): void {
    if (timer === null) return;
    clearTimeout(timer);
    void save();
  }

  return { form, loaded, note, load, resetToDefaults, flush };
}
