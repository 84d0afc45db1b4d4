#!/usr/bin/env bash
# The example program against the zorbaton program: the same bytes for each sample, back
# again, and a refusal as its status.
# usage: example_test.sh ZFILTER ZORBATON SAMPLES
set -euo pipefail
ZFILTER=$1
ZORBATON=$2
SAMPLES=$3
for pair in "2 gzip2 mal46" "3 gzip3 ex302" "4 gzip4 kombi210"; do
  set -- $pair
  "$ZFILTER" pack "$1" <"$SAMPLES/$3" | cmp - <("$ZORBATON" "$2" -c "$SAMPLES/$3")
  "$ZFILTER" pack "$1" <"$SAMPLES/$3" | "$ZFILTER" restore "$1" | cmp - "$SAMPLES/$3"
done
status=0
printf '\003' | "$ZFILTER" pack 2 >/dev/null 2>&1 || status=$?
[ "$status" -eq 1 ]
