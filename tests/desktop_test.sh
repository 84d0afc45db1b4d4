#!/usr/bin/env bash
# What a desktop and a software center read of the installed program: the desktop entry,
# the AppStream metainfo, the catalog that appstreamcli composes from the installed tree
# (one component, with its icon), and the man pages, which man renders without a warning.
# A tool that is not installed is said to be missing, and its check is left out.
# usage: desktop_test.sh BUILD_DIR ZORBATON_BINARY
set -euo pipefail
BUILD=$1
PROGRAM=$2
STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
DESTDIR="$STAGE/root" cmake --install "$BUILD" --prefix /usr >/dev/null
share="$STAGE/root/usr/share"
has() { command -v "$1" >/dev/null || { echo "missing: $1, its check is left out"; return 1; }; }

if has desktop-file-validate; then
  desktop-file-validate "$share/applications/zorbaton.desktop"
fi
if has appstreamcli; then
  appstreamcli validate --no-net --pedantic "$share/metainfo/zorbaton.metainfo.xml"
  if [ -x /usr/libexec/appstreamcli-compose ]; then
    appstreamcli compose --prefix=/usr --result-root="$STAGE/out" --origin=zorbaton "$STAGE/root" >/dev/null
    catalog=$(zcat "$STAGE"/out/usr/share/swcatalog/xml/zorbaton.xml.gz)
    [ "$(grep -c '<component ' <<<"$catalog")" -eq 1 ] || { echo "not one component: $catalog"; exit 1; }
    grep -q '<icon type="cached"' <<<"$catalog" || { echo "no icon: $catalog"; exit 1; }
    grep -q "<release [^>]*version=\"$(sed -n 's/^zorbaton //p' <<<"$("$PROGRAM" --version)")\"" <<<"$catalog" ||
      { echo "not this version's release: $catalog"; exit 1; }
  else
    echo "missing: appstreamcli compose (appstream-compose), its check is left out"
  fi
fi
if has man; then
  for page in "$share/man/man1/zorbaton.1.gz" "$share/man/man3/zorbaton.3.gz" "$share/man/man5/zorbaton.5.gz"; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
  done
  # Each call's name finds the page of them all.
  for call in zorbaton_pack zorbaton_feed zorbaton_factorial; do
    MANPATH="$share/man" man -w 3 "$call" | grep -q 'man3/zorbaton.3.gz$\|man3/'"$call"'.3.gz$' ||
      { echo "man 3 $call finds nothing"; exit 1; }
    [ "$(readlink -f "$share/man/man3/$call.3.gz")" = "$(readlink -f "$share/man/man3/zorbaton.3.gz")" ] ||
      { echo "man 3 $call is not zorbaton(3)"; exit 1; }
  done
fi
echo "the desktop's files hold"
