#!/usr/bin/env bash
# Installs what building and testing need on Debian 12; quick when done.
set -euo pipefail
cd "$(dirname "$0")/.."

# Vite 8 needs Node.js 20.19 or newer, which Debian 12 does not carry (its
# own nodejs is 18): say where it comes from before installing anything.
node_version=$(node -p 'process.versions.node' 2>/dev/null || echo none)
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a==20&&b>=19)?0:1)' 2>/dev/null; then
  cat >&2 <<EOF2
Node.js 20.19 or newer is needed to build the page (found: $node_version).
Debian 12's own nodejs package is 18, too old. Install Node.js 20 or newer,
with its npm, from NodeSource's Debian packages (https://deb.nodesource.com,
the nodejs package of its node_20.x or a newer repository) or from
https://nodejs.org, then run this again.
EOF2
  exit 1
fi

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-xcb-dev libxtst-dev libbrotli-dev libicu-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth dbus dbus-x11 xdotool x11-utils x11-xserver-utils imagemagick
  openbox xserver-xorg-core xserver-xorg-video-dummy
  brotli
  # The interface is Chinese throughout; without a CJK font its texts draw as nothing.
  fonts-noto-cjk
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's dependencies, exactly as locked.
if [[ -f web/package-lock.json ]]; then
  stamp=web/node_modules/.tovrik-lock
  if [[ ! -f $stamp ]] || ! cmp -s web/package-lock.json "$stamp"; then
    (cd web && npm ci --no-audit --no-fund)
    cp web/package-lock.json "$stamp"
  fi
fi
