#!/usr/bin/env bash
# The bash completion, word by word as bash hands it over: what it offers after each
# subcommand, after -o, and after "--".
# usage: completion_test.sh COMPLETION_FILE
set -euo pipefail
_filedir() { COMPREPLY=("<files${1:+ *.$1}>"); }  # bash-completion's own, as a marker
complete() { :; }
. "$1"

offers() {  # offers "WORD..." : what completing the last word gives
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zorbaton
  echo "${COMPREPLY[*]}"
}
fail=0
expect() {
  local got
  got=$(offers "$1")
  [ "$got" = "$2" ] || { echo "'$1': offered '$got', not '$2'"; fail=1; }
}
expect "zorbaton ungz" "ungzip2 ungzip3 ungzip4"
expect "zorbaton factorial -" "-o --output -f --force -q --quiet -v --verbose -T --threads --help"
expect "zorbaton gzip2 -T " "0 1"
expect "zorbaton factorial -o " "<files>"
expect "zorbaton ungzip2 " "<files *.gz2>"
expect "zorbaton ungzip4 --te" "--test"
expect "zorbaton gzip2 --te" ""
expect "zorbaton gzip2 --th" "--threads"
expect "zorbaton gzip2 -- -" "<files>"
expect "zorbaton ungzip3 -- -" "<files *.gz3>"
exit $fail
