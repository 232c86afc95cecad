// Turns wheel deltas into whole rows, keeping the remainder for the next event
// so slow touchpad scrolling still adds up.

const DOM_DELTA_LINE = 1;

export class WheelAccumulator {
  private acc = 0;

  /** Rows to scroll now (positive toward the bottom); 0 while less than a row has gathered. */
  add(event: Pick<WheelEvent, "deltaY" | "deltaMode">, cellHeight: number): number {
    if (cellHeight <= 0) return 0;
    this.acc += event.deltaMode === DOM_DELTA_LINE ? event.deltaY * cellHeight : event.deltaY;
    const rows = Math.trunc(this.acc / cellHeight);
    this.acc -= rows * cellHeight;
    return rows;
  }

  get remainder(): number {
    return this.acc;
  }
}
