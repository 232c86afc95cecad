export type TabIconName =
  | "home" | "globe" | "columns" | "plus" | "chevron" | "bell" | "close" | "trash" | "search"
  | "terminal" | "window" | "files" | "git" | "split" | "arrow" | "lock";
