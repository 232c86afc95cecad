#!/bin/sh
# Fails when the shared engine library exports any symbol without the tvt_
# prefix, or exports none of its entry points at all.
set -eu
lib="$1"
symbols=$(nm -D --defined-only "$lib" | awk '{print $NF}')
if [ -z "$symbols" ]; then
  echo "no exported symbols in $lib" >&2
  exit 1
fi
foreign=$(printf '%s\n' "$symbols" | grep -v '^tvt_' || true)
if [ -n "$foreign" ]; then
  echo "symbols without the tvt_ prefix exported by $lib:" >&2
  printf '%s\n' "$foreign" >&2
  exit 1
fi
for required in tvt_type_json tvt_build_info tvt_sys_set tvt_sys_log_stderr tvt_alloc tvt_free tvt_color_rgb_get; do
  printf '%s\n' "$symbols" | grep -qx "$required" || { echo "$lib does not export $required" >&2; exit 1; }
done
echo "$(printf '%s\n' "$symbols" | wc -l) symbols, all tvt_"
