#!/usr/bin/env bash
# The packages as a user installs and removes them, by the README's own lines: the command
# line and the library alone, then all five with the module imported as root; each time
# the remove line leaves no file of any of them, and no __pycache__. It installs into this
# machine, so it runs only where none of the five is installed, as root or through sudo.
# usage: tests/packages_test.sh PACKAGE_DIR README
set -euo pipefail
DEBS=$1
README=$2
PACKAGES="zorbaton zorbaton-cli libzorbaton1 libzorbaton-dev python3-zorbaton"
installed() { dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' $PACKAGES 2>/dev/null | sed -n 's/^ii *//p'; }
if [ -n "$(installed)" ]; then
  echo "SKIPPED: zorbaton's packages are installed here ($(installed | tr '\n' ' ')), and the test would remove them"
  exit 0
fi
if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
  echo "SKIPPED: installing packages needs root or sudo without a password"
  exit 0
fi
s=; [ "$(id -u)" -eq 0 ] || s=sudo
# The README's set-up and remove lines, as they stand: from "s=" and from "$s apt purge" to
# the end of their block.
remove=$(awk '/^s=; / { print } /^\$s apt purge/ { on = 1 } on && /^```/ { on = 0 } on { print }' "$README")
[ "$(grep -c 'apt purge' <<<"$remove")" = 1 ] || { echo "no remove line in $README"; exit 1; }

# Every file the packages hold (no folders), by their archives.
files_of() {
  for deb in "$@"; do dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }'; done
}
left_after() {
  local name=$1
  shift
  bash -c "$remove"
  [ -z "$(installed)" ] || { echo "$name: still installed: $(installed)"; exit 1; }
  local left=0
  while read -r file; do
    if [ -e "$file" ] || [ -L "$file" ]; then echo "$name: left behind: $file"; left=1; fi
  done < <(files_of "$@")
  if find /usr/lib/python3/dist-packages -path '*zorbaton*' 2>/dev/null | grep -q .; then
    echo "$name: left behind: $(find /usr/lib/python3/dist-packages -path '*zorbaton*')"
    left=1
  fi
  [ "$left" = 0 ] || exit 1
  echo "$name: nothing left"
}

export DEBIAN_FRONTEND=noninteractive
cli=("$DEBS"/zorbaton-cli_*.deb "$DEBS"/libzorbaton1_*.deb)
$s apt-get install -y -q "${cli[@]}" >/dev/null
zorbaton --version >/dev/null
left_after "the command line and the library" "${cli[@]}"

all=("$DEBS"/*.deb)
$s apt-get install -y -q "${all[@]}" >/dev/null
$s /usr/bin/python3 -c 'import zorbaton, zorbaton.__main__; assert zorbaton.restore(2, zorbaton.pack(2, b"\x01")) == b"\x01"'
left_after "all five, the module imported as root" "${all[@]}"
