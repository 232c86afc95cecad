// Names that become the last component of a destination path. A name from a
// listing or a drag is untrusted: "..", "/" or NUL would aim the operation at
// another folder than the one the user chose.

export function entryNameProblem(name: string): string | null {
  if (name === "" || name === "." || name === "..") return `“${name}” is not a usable file name`;
  if (name.includes("/")) return `A file name cannot contain “/”: ${name}`;
  if (name.includes("\0")) return "A file name cannot contain a NUL character";
  return null;
}

/** A folder may not be moved or copied into itself or below itself. */
export function intoItselfProblem(name: string): string {
  return `Cannot put the folder “${name}” inside itself`;
}
