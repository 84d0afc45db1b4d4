# Sourced first by every benchmark: it runs again under bench/record, which keeps what it
# prints in docs/figures.md. ZORBATON_RECORD=0 leaves that file as it is.
if [ -z "${ZORBATON_RECORDING:-}" ] && [ "${ZORBATON_RECORD:-1}" != 0 ]; then
  exec "$(dirname "${BASH_SOURCE[0]}")/record" "$0" "$@"
fi
