import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TEST_CONFIG } from "../support/testConfig";
import { clickButton, openHomeFixture, type HomeFixture } from "./homeFixture";
import { importTabStore } from "../support/tabStore";

let fx: HomeFixture;
let wrapper: VueWrapper | null = null;

beforeEach(async () => {
  fx = await openHomeFixture();
  fx.fake.reply("get_config", TEST_CONFIG).reply("default_terminal_config", TEST_CONFIG);
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

const reads = (table: string) => fx.bridge.statements.filter((q) => q.startsWith("SELECT") && q.includes(`FROM ${table}`)).length;

describe("the Home view", () => {
  it("reloads the list it shows when the Home tab becomes active again", async () => {
    const tabs = await importTabStore();
    const { HOME_TAB_ID } = await import("../../src/layout/ids");
    const HomeView = (await import("../../src/views/home/HomeView.vue")).default;
    wrapper = mount(HomeView, { attachTo: document.body });
    await flushPromises();
    const backToHome = async () => {
      tabs.openSftpTab(1, "files");
      await flushPromises();
      tabs.activateTab(HOME_TAB_ID);
      await flushPromises();
    };

    const hostReads = reads("ssh_hosts");
    await backToHome();
    expect(reads("ssh_hosts")).toBe(hostReads + 1);

    clickButton("Manage keys");
    await flushPromises();
    expect(wrapper.get(".key-list").isVisible()).toBe(true);
    const [hostsBefore, keysBefore] = [reads("ssh_hosts"), reads("ssh_keys")];
    await backToHome();
    expect([reads("ssh_hosts"), reads("ssh_keys")]).toEqual([hostsBefore, keysBefore + 1]);

    clickButton("Add key");
    await flushPromises();
    expect(wrapper.find(".key-edit").exists()).toBe(true);
    clickButton("← Keys");
    await flushPromises();
    expect(wrapper.find(".key-edit").exists()).toBe(false);
    clickButton("← Hosts");
    await flushPromises();
    expect(wrapper.get(".host-list-screen").isVisible()).toBe(true);
  });

  it("builds the key list behind the host list, and the settings page only once it is opened", async () => {
    const HomeView = (await import("../../src/views/home/HomeView.vue")).default;
    wrapper = mount(HomeView, { attachTo: document.body });
    expect(wrapper.find(".key-list").exists()).toBe(false);
    await vi.waitFor(() => expect(wrapper!.find(".key-list").exists()).toBe(true));
    await flushPromises();
    expect(wrapper.find(".settings").exists()).toBe(false);
    expect(wrapper.find(".custom-theme").exists()).toBe(false);
    wrapper.get("[aria-label='Open settings']").trigger("click");
    await wrapper.vm.$nextTick();
    expect(wrapper.get(".settings").isVisible()).toBe(true);
  });

  it("opens the settings page at once, also before it was built behind the host list", async () => {
    const HomeView = (await import("../../src/views/home/HomeView.vue")).default;
    wrapper = mount(HomeView, { attachTo: document.body });
    wrapper.get("[aria-label='Open settings']").trigger("click");
    await wrapper.vm.$nextTick();
    expect(wrapper.get(".settings").isVisible()).toBe(true);
    expect(wrapper.get(".host-list-screen").isVisible()).toBe(false);
    await vi.waitFor(() => expect(wrapper!.find(".custom-theme").exists()).toBe(true));
  });
});
