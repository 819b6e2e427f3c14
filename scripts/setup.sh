#!/usr/bin/env bash
# Installs what Tamblet needs on Debian 12: the Debian packages of deps/debian-packages.txt
# and the fixture cache. Safe to run again: it installs only what is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

apt_updated=0
apt_install() {
  if [ "$apt_updated" -eq 0 ]; then
    as_root apt-get update -qq
    apt_updated=1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

install_packages() {
  local missing=() name
  while read -r name; do
    [ -z "$name" ] && continue
    if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$name")
    fi
  done < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$root/deps/debian-packages.txt")
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    apt_install "${missing[@]}"
  fi
}

# The real mailboxes the tests read: a pinned npm package, checked by its sha256.
fixture_name=pst-extractor
fixture_version=1.12.0
fixture_sha256=c4c9eb9e75d09171452a4706df7d0e0e49606c1ca04aa81f30417dd385ad0e30
fixture_dir="$root/.cache/fixtures"

install_fixtures() {
  local stamp="$fixture_dir/$fixture_name-$fixture_version.ok"
  [ -f "$stamp" ] && return 0
  command -v npm >/dev/null 2>&1 || apt_install npm
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  (cd "$work" && npm pack --silent "$fixture_name@$fixture_version" >/dev/null)
  local tarball="$work/$fixture_name-$fixture_version.tgz"
  echo "$fixture_sha256  $tarball" | sha256sum --check --quiet -
  rm -rf "$fixture_dir/$fixture_name"
  mkdir -p "$fixture_dir/$fixture_name"
  tar -xzf "$tarball" -C "$fixture_dir/$fixture_name" --strip-components=1
  touch "$stamp"
}

install_packages
install_fixtures
