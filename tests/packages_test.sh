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
# The menu's "Try on the samples", as a user of no files of their own starts it: the window
# runs (until it is ended here) in a folder of that user's holding the three samples, and
# every operation of the buttons does its work on them there.
home=$(mktemp -d)
try=$(sed -n '/^\[Desktop Action samples\]/,/^\[/s/^Exec=//p' /usr/share/applications/zorbaton.desktop)
status=0
env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen timeout 5 $try || status=$?
[ "$status" = 124 ] || { echo "the samples' window did not run: $status"; exit 1; }
samples=$home/.local/share/zorbaton/samples
for sample in mal46 ex302 kombi210; do cmp "/usr/share/zorbaton/samples/$sample" "$samples/$sample"; done
(cd "$samples" && zorbaton gzip2 -q mal46 && zorbaton gzip3 -q ex302 && zorbaton gzip4 -q kombi210 &&
  zorbaton ungzip2 -c mal46.gz2 | cmp - mal46 && zorbaton ungzip3 -c ex302.gz3 | cmp - ex302 &&
  zorbaton ungzip4 -c kombi210.gz4 | cmp - kombi210)
rm -rf "$home"
echo "the samples: the window on them, and each operation"
left_after "all five, the module imported as root" "${all[@]}"
