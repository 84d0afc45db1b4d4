# Sourced by the scripts: installs the Debian packages that are missing. What it and the
# builds say goes to standard error: a benchmark records its standard output alone.
# usage: need_packages PACKAGE...
need_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  # The variable goes on the command line: sudo resets the environment it is given.
  local run=(env)
  [ "$(id -u)" -eq 0 ] || run=(sudo)
  "${run[@]}" DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
  "${run[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# The packages every build needs.
BUILD_PACKAGES=(cmake make g++ pkg-config gettext qt6-base-dev libgl-dev libgmp-dev libgtest-dev libbenchmark-dev python3-dev)

# Configures and builds into the folder given, passing further cmake options on.
build_into() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)" >&2
}
