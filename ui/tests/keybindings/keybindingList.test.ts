import { mount } from "@vue/test-utils";
import { describe, expect, it } from "vitest";
import { nextTick } from "vue";
import KeybindingList from "../../src/keybindings/KeybindingList.vue";
import { createKeybindingStore } from "../../src/keybindings/keybindingStore";

describe("keybinding list", () => {
  it("shows caps per section, records a chord with its messages and offers a reset", async () => {
    const saved: Record<string, string>[] = [];
    const store = createKeybindingStore("other", async (map) => void saved.push(map));
    const wrapper = mount(KeybindingList, { props: { store }, attachTo: document.body });
    expect(wrapper.findAll(".kb-heading").map((h) => h.text())).toEqual([
      "General",
      "Tabs & Windows",
      "Layout",
      "Panels",
      "Scrolling",
      "Editing",
    ]);
    const row = (id: string) => wrapper.get(`[data-id="${id}"]`);
    expect(row("nav.switchNumber").findAll("kbd").map((k) => k.text())).toEqual(["Ctrl", "Shift", "1–9"]);
    expect(row("edit.copy").find("button").exists()).toBe(false);

    await row("tab.new").get("button.kb-chord").trigger("click");
    expect(row("tab.new").text()).toContain("Press keys…");
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "D", code: "KeyD", ctrlKey: true, shiftKey: true, cancelable: true }));
    await nextTick();
    expect(row("tab.new").text()).toContain("Already used by “Split Right”.");
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "F2", code: "F2", shiftKey: true, cancelable: true }));
    await nextTick();
    expect(row("tab.new").findAll("kbd").map((k) => k.text())).toEqual(["Shift", "F2"]);
    expect(saved).toEqual([{ "tab.new": "Shift+F2" }]);

    await row("tab.new").get('button[title="Reset to default"]').trigger("click");
    expect(row("tab.new").findAll("kbd").map((k) => k.text())).toEqual(["Ctrl", "Shift", "T"]);
    expect(row("tab.new").find('button[title="Reset to default"]').exists()).toBe(false);
    wrapper.unmount();
  });
});
