#!/bin/sh
# Every program the tests start comes from a package that `make test` installs
# (the run or test list, or what those depend on) or that every Debian system
# has (Essential, required or important): a test that starts a program only
# this machine happens to carry fails on a person's fresh Debian 12.
#   test_programs.sh <source folder>
# The programs are found in the tests' sources where they are started by name:
# C++ run_ok/run_captured/spawn/exec calls, Python argument lists and which(),
# shell `command -v`, and absolute paths under /usr. A name that is not on this
# machine's PATH is no program here and is skipped.
set -u
SRC="$1"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

sources() {
  find "$SRC/src" "$SRC/engine" "$SRC/engine-binding" -path '*/tests/*' -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.py' -o -name '*.sh' \) 2>/dev/null
  find "$SRC/tests" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.py' -o -name '*.sh' -o -name '*.ts' \)
  find "$SRC/ui/tests" -type f -name '*.ts' 2>/dev/null
}

NAME='[A-Za-z][A-Za-z0-9_.+-]*'
programs="$(sources | xargs grep -hoE \
  -e "\\b(run_ok|run_captured|spawn|spawnSync|execFile|execvp|execlp)\\(\\s*\"$NAME\"" \
  -e "\\[\\s*\"$NAME\"," \
  -e "which\\(\"$NAME\"\\)" \
  -e "command -v $NAME" \
  -e "\"/usr/(s?bin|lib/openssh)/$NAME\"" |
  sed -E 's/^command -v //; s/^[^"]*"//; s/".*$//' | sort -u)"
[ -n "$programs" ] || fail "no program found in the tests' sources"

# The packages `make test` brings, with everything they depend on.
# shellcheck disable=SC2046
wanted="$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances $("$SRC/scripts/setup" list run) $("$SRC/scripts/setup" list test) 2>/dev/null |
  grep -E '^[a-z0-9]' | sed 's/:.*//' | sort -u)"
[ -n "$wanted" ] || fail "apt-cache depends lists nothing for the run and test lists"

# Each program's file, found where the system keeps programs (not in a
# person's own folders), then all their owners with one dpkg call. Debian 12
# lists some files under /bin and /sbin that live in /usr on a merged system.
SYSTEM_PATH=/usr/sbin:/usr/bin:/sbin:/bin
found="$(for program in $programs; do
  case "$program" in
    /*) path="$program"; [ -e "$path" ] || continue ;;
    *) path="$(PATH=$SYSTEM_PATH command -v "$program" 2>/dev/null)" || continue ;;
  esac
  case "$path" in /*) echo "$program $(readlink -f "$path")" ;; esac
done)"
owners="$(echo "$found" | while read -r _ real; do echo "$real"; echo "$real" | sed -E 's#^/usr/(s?bin)/#/\1/#'; done |
  sort -u | xargs dpkg -S 2>/dev/null | grep -v '^diversion')"

# owner_of <path>: the package that installed it, from the lookup above
owner_of() {
  for candidate in "$1" "$(echo "$1" | sed -E 's#^/usr/(s?bin)/#/\1/#')"; do
    owner="$(echo "$owners" | grep -F ": $candidate" | grep -E ": $candidate\$" | head -1 | sed 's/: \/.*//; s/, .*//; s/:.*//')"
    [ -z "$owner" ] || { echo "$owner"; return; }
  done
}

checked=0
while read -r program real; do
  [ -n "$program" ] || continue
  package="$(owner_of "$real")"
  if [ -z "$package" ]; then fail "the tests start '$program' ($real), which no package installed"; continue; fi
  checked=$((checked + 1))
  echo "$wanted" | grep -qx "$package" && continue
  kind="$(dpkg-query -W -f='${Essential} ${Priority}' "$package" 2>/dev/null)"
  case "$kind" in yes*|*required|*important) continue ;; esac
  fail "the tests start '$program' from the package '$package', which scripts/setup's test list does not bring"
done <<EOF_FOUND
$found
EOF_FOUND
echo "$checked programs the tests start checked"
[ "$failures" -eq 0 ]
