#!/usr/bin/env bash
# The example programs against the zorbaton program: the same bytes for each sample, back
# again, and a refusal as their status.
# usage: example_test.sh ZFILTER ZBUFFER ZORBATON SAMPLES ZPULL
set -euo pipefail
ZFILTER=$1
ZBUFFER=$2
ZORBATON=$3
SAMPLES=$4
ZPULL=$5
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for pair in "2 gzip2 mal46" "3 gzip3 ex302" "4 gzip4 kombi210"; do
  set -- $pair
  "$ZFILTER" pack "$1" <"$SAMPLES/$3" | cmp - <("$ZORBATON" "$2" -c "$SAMPLES/$3")
  "$ZFILTER" pack "$1" <"$SAMPLES/$3" | "$ZFILTER" restore "$1" | cmp - "$SAMPLES/$3"
  "$ZPULL" pack "$1" <"$SAMPLES/$3" | cmp - <("$ZORBATON" "$2" -c "$SAMPLES/$3")
  "$ZPULL" pack "$1" <"$SAMPLES/$3" | "$ZPULL" restore "$1" | cmp - "$SAMPLES/$3"
  "$ZBUFFER" pack "$1" "$SAMPLES/$3" >"$WORK/packed"
  cmp "$WORK/packed" <("$ZORBATON" "$2" -c "$SAMPLES/$3")
  "$ZBUFFER" restore "$1" "$WORK/packed" | cmp - "$SAMPLES/$3"
done
printf '\003' >"$WORK/three"
# A file larger than the examples' buffers, whose restore pulls many times its input.
python3 -c 'import os, sys; sys.stdout.buffer.write(os.urandom(3000000).translate(bytes(k % 3 for k in range(256))))' >"$WORK/big"
"$ZPULL" pack 2 <"$WORK/big" | cmp - <("$ZORBATON" gzip2 -c "$WORK/big")
"$ZPULL" pack 2 <"$WORK/big" | "$ZPULL" restore 2 | cmp - "$WORK/big"
for refused in "$ZFILTER pack 2 <$WORK/three" "$ZPULL pack 2 <$WORK/three" "$ZBUFFER pack 2 $WORK/three"; do
  status=0
  sh -c "$refused" >/dev/null 2>"$WORK/err" || status=$?
  [ "$status" -eq 1 ] || { echo "$refused: status $status"; exit 1; }
done
[ "$(cat "$WORK/err")" = "zbuffer: ZORBATON_NOT_TERNARY" ]
