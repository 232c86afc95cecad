// The save of an editor: the flag while it runs, and its failure as the
// editor's error line. The editor is left once every step has succeeded.

import { ref } from "vue";
import { errorText } from "../../backend/errorMarkers";

export function editorSave(done: () => void) {
  const saving = ref(false);
  const error = ref<string | null>(null);

  async function run(steps: () => Promise<void>): Promise<void> {
    error.value = null;
    saving.value = true;
    try {
      await steps();
      done();
    } catch (err) {
      error.value = `Save failed: ${errorText(err)}`;
    } finally {
      saving.value = false;
    }
  }

  return { saving, error, run };
}
