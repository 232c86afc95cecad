#!/bin/sh
# What `make run` asks of a person's machine: its package list holds no
# server and no test tool, none of its packages brings a system service, and
# its build step names only the application, whose build pulls in no test,
# benchmark or fuzz target.
#   setup_lists.sh <source folder> <configured build folder> <ninja>
set -u
SRC="$1"
BUILD="$2"
NINJA="$3"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

run_list="$("$SRC/scripts/setup" list run)" || { echo "FAIL: scripts/setup list run"; exit 1; }
test_list="$("$SRC/scripts/setup" list test)" || { echo "FAIL: scripts/setup list test"; exit 1; }
[ -n "$run_list" ] || fail "the run list is empty"

# Servers, the programs the tests drive, and the terminals benchmarks compare.
not_for_running='^(openssh-server|openssh-sftp-server|dropbear.*|apache2.*|nginx.*|libnginx-mod-.*|lighttpd|rclone|proftpd.*|vsftpd|dbus|dbus-x11|gnome-keyring|libsecret-tools|libpam-wrapper|xvfb|xauth|openbox|xdotool|xclip|x11-utils|webkit2gtk-driver|chromium.*|clang.*|libclang.*|lld.*|valgrind|imagemagick|age|sqlite3|curl|netcat.*|iproute2|tmux|fish|zsh|htop|vim.*|less|chafa|gnome-terminal|kitty|alacritty)$'
for p in $run_list; do
  if echo "$p" | grep -Eq "$not_for_running"; then fail "the run list holds the server or test tool '$p'"; fi
  if echo "$test_list" | grep -qx "$p"; then fail "'$p' is on both the run and the test list"; fi
  # A package brings a service through a systemd unit or an init script.
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    service="$(dpkg-query -L "$p" | grep -E '^(/usr)?/lib/systemd/system/[^/]+\.(service|socket)$|^/etc/init\.d/' | head -1)"
    [ -z "$service" ] || fail "the run list's '$p' ships the system service $service"
  fi
done
for p in openssh-server apache2 nginx-extras libnginx-mod-http-dav-ext dropbear-bin rclone chromium; do
  echo "$test_list" | grep -qx "$p" || fail "the test list lacks '$p'"
done

# The install leaves a test peer's services disabled, its socket units among them.
if dpkg-query -W -f='${Status}' openssh-server 2>/dev/null | grep -q "install ok installed"; then
  services="$("$SRC/scripts/setup" services openssh-server)"
  for unit in "unit ssh.service" "unit ssh.socket" "init ssh"; do
    echo "$services" | grep -qx "$unit" || fail "scripts/setup does not find openssh-server's '$unit' (found: $(echo "$services" | tr '\n' ' '))"
  done
fi

# scripts/run builds only $APP_TARGETS: every build line names them, nothing else.
targets="$(sed -n 's/^APP_TARGETS="\(.*\)"$/\1/p' "$SRC/scripts/run")"
[ "$targets" = "tolmo" ] || fail "scripts/run's APP_TARGETS is '$targets', not the application 'tolmo'"
build_lines="$(grep -E '^[^#]*cmake --build' "$SRC/scripts/run")"
[ -n "$build_lines" ] || fail "scripts/run has no cmake --build step"
echo "$build_lines" | while read -r line; do
  case "$line" in
    *' --target $APP_TARGETS') ;;
    *) echo "FAIL: scripts/run builds more than the application: $line"; exit 1 ;;
  esac
done || failures=$((failures + 1))

# The application's build closure holds the page but no test, benchmark or fuzz target.
# shellcheck disable=SC2086
closure="$("$NINJA" -C "$BUILD" -t inputs $targets)" || { echo "FAIL: ninja -t inputs $targets"; exit 1; }
echo "$closure" | grep -qx 'ui/tolmo_ui' || fail "building $targets does not build the page"
extra="$(echo "$closure" | grep -E '(^|/)(tests?|bench|fuzz)(/|$)|_test(\.|$)|_bench(\.|$)' | head -5)"
[ -z "$extra" ] || fail "building $targets also builds: $(echo "$extra" | tr '\n' ' ')"

echo "$(echo "$run_list" | wc -l) run packages, $(echo "$closure" | wc -l) build inputs checked"
[ "$failures" -eq 0 ]
