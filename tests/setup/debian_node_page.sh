#!/bin/sh
# Builds the page and runs its whole Vitest suite with Debian 12's own
# Node.js 18, the one scripts/setup installs when a machine has no Node.
# Debian's packages are downloaded and unpacked into a private folder, never
# installed: the machine's own Node stays what every other test runs.
#   debian_node_page.sh <cache folder> <ui folder>
set -eu
CACHE="$1"
UI="$2"
ROOTFS="$CACHE/root"

fail() { echo "[debian node] $*" >&2; exit 1; }

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# depends_of <package[=version]>: the names it depends on, a name a line
depends_of() {
  apt-cache depends --important "$1" | sed -n 's/^ *|\{0,1\}\(Pre\)\{0,1\}Depends: \([^<][^ ]*\)$/\2/p'
}

# debian_node_version: the newest 18.x of Debian's nodejs the archive offers
debian_node_version() {
  apt-cache madison nodejs | awk -F' *[|] *' '$2 ~ /^18\./ { print $2 }' | sort -V | tail -1
}

# download_into <folder>: Debian's nodejs, libnode and every package they
# need that the machine lacks (the JavaScript modules Debian keeps outside
# the binary, c-ares), found by walking their dependencies
download_into() {
  version="$(debian_node_version)"
  [ -n "$version" ] || fail "the package archive offers no Node.js 18 (run apt-get update)"
  wanted="nodejs=$version libnode108=$version"
  queue="$wanted"
  seen=" nodejs libnode108 "
  while [ -n "$queue" ]; do
    next=""
    for p in $queue; do
      for d in $(depends_of "$p"); do
        case "$seen" in *" $d "*) continue ;; esac
        seen="$seen$d "
        installed "$d" && continue
        wanted="$wanted $d"
        next="$next $d"
      done
    done
    queue="$next"
  done
  echo "[debian node] downloading:$wanted"
  # shellcheck disable=SC2086
  (cd "$1" && apt-get download -q $wanted) || fail "apt-get download of Debian's Node.js failed"
}

# The unpacked tree is the cache: a rerun reuses it without the network.
if [ ! -x "$ROOTFS/usr/bin/node" ]; then
  rm -rf "$CACHE/debs" "$ROOTFS.partial"
  mkdir -p "$CACHE/debs" "$ROOTFS.partial"
  download_into "$CACHE/debs"
  for deb in "$CACHE/debs"/*.deb; do dpkg-deb -x "$deb" "$ROOTFS.partial"; done
  mv "$ROOTFS.partial" "$ROOTFS"
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Debian's Node loads parts of itself (acorn, cjs-module-lexer, undici) from
# /usr/share/nodejs. A private mount namespace lays the unpacked modules over
# /usr/share for this process tree only.
cat >"$WORK/in_namespace.sh" <<'SCRIPT'
#!/bin/sh
set -eu
ROOTFS="$1"; shift
mount -t overlay overlay -o "lowerdir=$ROOTFS/usr/share:/usr/share" /usr/share
export LD_LIBRARY_PATH="$ROOTFS/usr/lib/x86_64-linux-gnu"
exec "$@"
SCRIPT
if [ "$(id -u)" -eq 0 ]; then UNSHARE="unshare -m"; else UNSHARE="unshare -rm"; fi

debian_node() {
  # shellcheck disable=SC2086
  $UNSHARE sh "$WORK/in_namespace.sh" "$ROOTFS" "$ROOTFS/usr/bin/node" "$@"
}

version="$(debian_node -p process.version)" || fail "Debian's Node.js does not start"
case "$version" in v18.*) ;; *) fail "expected Debian's Node.js 18, got $version" ;; esac
echo "[debian node] node $version"

cd "$UI"
debian_node node_modules/vite/bin/vite.js build --logLevel warn --outDir "$WORK/dist" --emptyOutDir ||
  fail "vite build failed with Node.js $version"
[ -s "$WORK/dist/index.html" ] || fail "vite build with Node.js $version wrote no index.html"
# One worker and no results cache: the machine's Node runs the same suite
# beside this one, and the window tests run beside both.
debian_node node_modules/vitest/vitest.mjs run --no-cache --reporter=dot --maxWorkers=1 --minWorkers=1 ||
  fail "the Vitest suite failed with Node.js $version"
