import { beforeEach, describe, expect, it, vi } from "vitest";

type Demand = typeof import("../src/views/terminal/surfaceDemand");
let demand: Demand;

beforeEach(async () => {
  vi.resetModules();
  demand = await import("../src/views/terminal/surfaceDemand");
});

describe("the terminal surface's demand", () => {
  it("builds a waiting surface once, synchronously, when it is first wanted", () => {
    let built = 0;
    demand.whenSurfaceWanted(() => built++);
    expect(built).toBe(0);
    demand.wantSurface();
    expect(built).toBe(1);
    demand.wantSurface();
    expect(built).toBe(1);
  });

  it("builds at once once wanted, and never for a view that went away", () => {
    let built = 0;
    demand.whenSurfaceWanted(() => built++);
    demand.dropSurfaceDemand();
    demand.wantSurface();
    expect(built).toBe(0);
    demand.whenSurfaceWanted(() => built++);
    expect(built).toBe(1);
  });
});
