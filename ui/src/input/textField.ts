// Which elements keep the keyboard to themselves. The terminal's hidden
// capture area is a textarea too, but it is the terminal's, not a field.

const TEXT_INPUT_TYPES = new Set(["text", "password", "search", "email", "url", "tel", "number"]);

export const IME_CAPTURE_ATTRIBUTE = "data-ime-capture";

export type TextField = HTMLInputElement | HTMLTextAreaElement;

export function isTextField(element: EventTarget | null = document.activeElement): element is TextField {
  if (element instanceof HTMLTextAreaElement) return !element.hasAttribute(IME_CAPTURE_ATTRIBUTE);
  if (element instanceof HTMLInputElement) return TEXT_INPUT_TYPES.has(element.type);
  return false;
}
