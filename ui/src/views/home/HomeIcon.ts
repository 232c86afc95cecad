// The stroke icons of the host manager. A plain function of its props, not a
// component with an instance of its own: a screen of host cards and group rows
// draws dozens of them, and each is drawn once and rarely changed.

import { h, type FunctionalComponent } from "vue";

type Shape = [tag: "path" | "rect" | "circle", attrs: Record<string, string>];

const SHAPES = {
  "server": [["rect", { x: "3", y: "4", width: "18", height: "7", rx: "2" }], ["rect", { x: "3", y: "13", width: "18", height: "7", rx: "2" }], ["path", { d: "M7 7.5h.01M7 16.5h.01" }]],
  "folder": [["path", { d: "M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" }]],
  "folder-open": [["path", { d: "M3 7a2 2 0 0 1 2-2h4l2 2h6a2 2 0 0 1 2 2v1" }], ["path", { d: "M3 19l3-8h16l-3 8z" }]],
  "folder-plus": [["path", { d: "M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" }], ["path", { d: "M12 10v6M9 13h6" }]],
  "settings": [["circle", { cx: "12", cy: "12", r: "3" }], ["path", { d: "M12 2v3M12 19v3M4.2 4.2l2.1 2.1M17.7 17.7l2.1 2.1M2 12h3M19 12h3M4.2 19.8l2.1-2.1M17.7 6.3l2.1-2.1" }]],
  "plus": [["path", { d: "M12 5v14M5 12h14" }]],
  "key": [["circle", { cx: "8", cy: "15", r: "4" }], ["path", { d: "M11 12l9-9M17 6l3 3" }]],
  "chevron-down": [["path", { d: "M6 9l6 6 6-6" }]],
  "chevron-right": [["path", { d: "M9 6l6 6-6 6" }]],
  "terminal": [["path", { d: "M4 17l6-5-6-5M12 19h8" }]],
  "open-folder": [["path", { d: "M3 7a2 2 0 0 1 2-2h4l2 2h6a2 2 0 0 1 2 2v1" }], ["path", { d: "M3 19l3-8h16l-3 8z" }]],
  "combine": [["rect", { x: "3", y: "4", width: "18", height: "16", rx: "2" }], ["path", { d: "M12 4v16" }]],
  "warning": [["path", { d: "M12 3l10 18H2z" }], ["path", { d: "M12 10v5M12 18h.01" }]],
  "lock": [["rect", { x: "5", y: "11", width: "14", height: "9", rx: "2" }], ["path", { d: "M8 11V8a4 4 0 0 1 8 0v3" }]],
  "unlock": [["rect", { x: "5", y: "11", width: "14", height: "9", rx: "2" }], ["path", { d: "M8 11V8a4 4 0 0 1 7.5-2" }]],
  "eye": [["path", { d: "M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12z" }], ["circle", { cx: "12", cy: "12", r: "3" }]],
  "eye-off": [["path", { d: "M3 3l18 18" }], ["path", { d: "M10.6 5.1A10 10 0 0 1 12 5c6 0 10 7 10 7a17 17 0 0 1-3.2 3.9M6.6 6.6C3.8 8.4 2 12 2 12s4 7 10 7a9.6 9.6 0 0 0 4.4-1" }]],
  "pencil": [["path", { d: "M4 20h4L19 9l-4-4L4 16z" }]],
  "trash": [["path", { d: "M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13" }]],
  "copy": [["rect", { x: "8", y: "8", width: "12", height: "12", rx: "2" }], ["path", { d: "M16 8V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h2" }]],
  "check": [["path", { d: "M5 12.5l4.5 4.5L19 7.5" }]],
  "upload": [["path", { d: "M12 16V4M7 9l5-5 5 5M4 20h16" }]],
  arrow: [["path", { d: "M5 12h14M13 6l6 6-6 6" }]],
} satisfies Record<string, Shape[]>;

export type HomeIconName = keyof typeof SHAPES;

const HomeIcon: FunctionalComponent<{ name: HomeIconName; size?: number }> = (props) => {
  const size = props.size ?? 14;
  return h(
    "svg",
    {
      width: size,
      height: size,
      viewBox: "0 0 24 24",
      fill: "none",
      stroke: "currentColor",
      "stroke-width": "2",
      "stroke-linecap": "round",
      "stroke-linejoin": "round",
      "aria-hidden": "true",
    },
    SHAPES[props.name].map(([tag, attrs]) => h(tag, attrs)),
  );
};
HomeIcon.props = ["name", "size"];

export default HomeIcon;
