// Pointer and paste sends are fire-and-forget: a lost one only loses that
// event, so a failure is logged and nothing else.

export function logFailure(command: string): (err: unknown) => void {
  return (err) => console.error(`${command} failed:`, err);
}
