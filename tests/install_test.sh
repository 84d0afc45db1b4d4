#!/usr/bin/env bash
# Installs the build into a staging prefix, then builds a small outside project against it
# twice, with pkg-config and with find_package(zorbaton), runs both, and imports the
# Python module from the staged tree.
# usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD=$1
SOURCE=$2
STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
cmake --install "$BUILD" --prefix "$STAGE/usr" >/dev/null
lib=$(dirname "$(find "$STAGE/usr" -name 'libzorbaton.so.0' | head -1)")
export LD_LIBRARY_PATH="$lib"  # a staged prefix is no place the loader looks

# The library exports its C API and nothing else.
others=$(nm -D --defined-only "$lib/libzorbaton.so.0" | awk '$2 != "A" && $3 !~ /^zorbaton_/' || true)
[ -z "$others" ] || { echo "exported beside the C API: $others"; exit 1; }

# pkg-config
export PKG_CONFIG_PATH="$lib/pkgconfig"
cc -std=c99 -Wall -Werror -pedantic "$SOURCE/tests/outside/outside.c" $(pkg-config --cflags --libs zorbaton) \
  -o "$STAGE/outside-pc"
"$STAGE/outside-pc"
pkg-config --modversion zorbaton

# find_package
cmake -S "$SOURCE/tests/outside" -B "$STAGE/build" -DCMAKE_PREFIX_PATH="$STAGE/usr" >/dev/null
cmake --build "$STAGE/build" >/dev/null
"$STAGE/build/outside"

# Python, finding the library beside itself
env -u ZORBATON_LIBRARY PYTHONPATH="$STAGE/usr/lib/python3/dist-packages" LD_LIBRARY_PATH= \
  python3 -c 'import zorbaton; assert zorbaton.restore(3, zorbaton.pack(3, bytes([5, 0] * 256))) == bytes([5, 0] * 256); print("python", zorbaton.version())'
