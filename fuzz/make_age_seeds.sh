#!/bin/sh
# Writes seed files for age_fuzz into $1 (by default seeds/age_fuzz beside
# this script, which the asan tree replays): valid work-factor-1 files for the
# passphrase "fuzz" of several sizes, written by the independent crafter.
set -eu
out="${1:-$(cd "$(dirname "$0")" && pwd)/seeds/age_fuzz}"; mkdir -p "$out"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
for size in 0 1 100 65536 65600; do
  head -c "$size" /dev/urandom > "$tmp/plain"
  python3 "$here/../tests/age_peer/craft_age.py" "$tmp/f" fuzz "$tmp/plain" --work-factor 1
  # The fuzzer's first byte picks the split size.
  { printf '\001'; cat "$tmp/f"; } > "$out/seed_$size"
done
python3 "$here/../tests/age_peer/craft_age.py" "$tmp/f" fuzz "$tmp/plain" --work-factor 1 --extra-stanza
{ printf '\003'; cat "$tmp/f"; } > "$out/seed_extra_stanza"
