#!/usr/bin/env bash
# Installs the build into a staging prefix, then builds outside programs against it as
# their authors would: the C API's test as C99 against the installed header, a small
# project with pkg-config and with find_package(zorbaton), shared and static; runs
# each, the static ones with no libzorbaton anywhere; and imports the Python module from
# the staged tree, and pip-installs it into a venv.
# usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD=$1
SOURCE=$2
STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
cmake --install "$BUILD" --prefix "$STAGE/usr" >/dev/null
lib=$(dirname "$(find "$STAGE/usr" -name 'libzorbaton.so.1' | head -1)")
export LD_LIBRARY_PATH="$lib"  # a staged prefix is no place the loader looks

# The libraries export the C API and nothing else of their own.
others=$(nm -D --defined-only "$lib/libzorbaton.so.1" | awk '$2 != "A" && $3 !~ /^zorbaton_/' || true)
[ -z "$others" ] || { echo "exported beside the C API: $others"; exit 1; }
others=$(nm -g --defined-only "$lib/libzorbaton.a" | awk 'NF == 3 && $3 !~ /^zorbaton_/' || true)
[ -z "$others" ] || { echo "global in libzorbaton.a beside the C API: $others"; exit 1; }

# pkg-config, and the C API's whole test against the installed header
export PKG_CONFIG_PATH="$lib/pkgconfig"
cc -std=c99 -Wall -Werror -pedantic "$SOURCE/tests/outside/outside.c" $(pkg-config --cflags --libs zorbaton) \
  -o "$STAGE/outside-pc"
"$STAGE/outside-pc"
cc -std=c99 -Wall -Werror -pedantic -DZORBATON_EXPECTED_VERSION="\"$(pkg-config --modversion zorbaton)\"" \
  "$SOURCE/tests/c/api_test.c" $(pkg-config --cflags --libs zorbaton) -pthread -o "$STAGE/api-test"
"$STAGE/api-test"
pkg-config --modversion zorbaton

# find_package, shared and static, with no pkg-config to be found; and the versions asked
# for as the SONAME promises: any since libzorbaton.so.1 came (0.2.0) and up to this one
# taken, 0.1 (libzorbaton.so.0) and a later one refused, ranges alike.
version=$(pkg-config --modversion zorbaton)
cmake -S "$SOURCE/tests/outside" -B "$STAGE/build" -DCMAKE_PREFIX_PATH="$STAGE/usr" -DWANTED="${version%.*}" \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON >/dev/null
cmake --build "$STAGE/build" >/dev/null
"$STAGE/build/outside"
later="${version%%.*}.$(( $(echo "$version" | cut -d. -f2) + 1 ))"
for asked in "0.2 yes" "0.3 yes" "$version yes" "0.1 no" "$later no" "0.3...<1.0 yes" "0.3...$version yes" \
             "0.1...<1.0 no" "$later...<1.0 no" "0.3...<$version no"; do
  set -- $asked
  taken=no
  rm -rf "$STAGE/asked"
  cmake -S "$SOURCE/tests/outside" -B "$STAGE/asked" -DCMAKE_PREFIX_PATH="$STAGE/usr" -DWANTED="$1" >/dev/null 2>&1 &&
    taken=yes
  [ "$taken" = "$2" ] || { echo "find_package(zorbaton $1) against $version: taken $taken, not $2"; exit 1; }
done

# The static library where the shared one is not: the -dev files alone.
mkdir "$STAGE/static-only"
cp -a "$STAGE/usr" "$STAGE/static-only/usr"
find "$STAGE/static-only/usr" -name 'libzorbaton.so*' -delete
slib=${lib/#$STAGE/$STAGE/static-only}
PKG_CONFIG_PATH="$slib/pkgconfig" PKG_CONFIG_SYSROOT_DIR= \
  sh -c 'cc -std=c99 -Wall -Werror "$1" $(pkg-config --define-prefix --static --cflags --libs zorbaton) -o "$2"' \
  sh "$SOURCE/tests/outside/outside.c" "$STAGE/outside-static"
for program in "$STAGE/outside-static" "$STAGE/build/outside_static"; do
  if readelf -d "$program" | grep -q 'libzorbaton'; then echo "$program needs libzorbaton.so"; exit 1; fi
  rm -rf "$STAGE/usr.moved"; mv "$STAGE/usr" "$STAGE/usr.moved"
  env LD_LIBRARY_PATH= "$program"
  mv "$STAGE/usr.moved" "$STAGE/usr"
done

# Static where the shared library is too, by the one static line that the header,
# zorbaton(3) and docs/api.md give, with the C compiler alone (no C++ driver): no
# libzorbaton.so needed, and none of its own names but the C API.
line='cc prog.c $(pkg-config --cflags --libs zorbaton-static)'
for doc in "$SOURCE/include/zorbaton.h" "$SOURCE/docs/api.md"; do
  grep -qF "$line" "$doc" || { echo "$doc does not give: $line"; exit 1; }
done
man_line=$(sed -n 's/^\.BR "\(\$(pkg-config .*zorbaton.*static)\)" ;$/\1/p' "$SOURCE/lib/man/zorbaton.3.in" | sed 's/\\-/-/g')
[ "cc prog.c $man_line" = "$line" ] || { echo "zorbaton(3) gives another static line: $man_line"; exit 1; }
cc -std=c99 -Wall -Werror "$SOURCE/tests/outside/outside.c" $(pkg-config --cflags --libs zorbaton-static) \
  -o "$STAGE/outside-static-pc"
# And into a C++ program with C++ library code of its own that the inside uses too.
c++ -std=c++17 -Wall -Werror "$SOURCE/tests/outside/outside_cxx.cpp" $(pkg-config --static --cflags --libs zorbaton-static) \
  -o "$STAGE/outside-static-cxx"
"$STAGE/outside-static-cxx"
if readelf -d "$STAGE/outside-static-pc" | grep -q 'libzorbaton'; then echo "zorbaton-static.pc linked libzorbaton.so"; exit 1; fi
"$STAGE/outside-static-pc"

# The programs and the Python module find the library in the prefix they were built for,
# by its whole name, or where the system keeps libraries: never from where they stand,
# where anyone could plant one beside a copy of them.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD/CMakeCache.txt")
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$BUILD/CMakeCache.txt")
case $libdir in /*) ;; *) libdir=$prefix/$libdir ;; esac
for file in "$STAGE/usr/bin/zorbaton" "$STAGE"/usr/libexec/zorbaton/zorbaton-window \
            "$STAGE"/usr/lib/python3/dist-packages/zorbaton/_zorbaton*.so; do
  [ -e "$file" ] || continue
  runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  case $libdir in
    /usr/lib | /usr/lib/*) want= ;;
    *) want=$libdir ;;
  esac
  [ "$runpath" = "$want" ] || { echo "$file: run path '$runpath', not '$want'"; exit 1; }
done

# A copy of the program in a prefix that others may write (/tmp/bin/zorbaton): neither
# the library nor the translations planted beside it are taken; in a prefix of the
# user's own, the translations beside it are.
msgfmt -o "$STAGE/planted.mo" - < <(sed 's/неизвестный параметр/подброшенный параметр/' "$SOURCE/app/cli/po/ru.po")
for place in shared own; do
  p=$STAGE/$place
  mkdir -p "$p/bin" "$p/lib" "$p/share/locale/ru/LC_MESSAGES"
  cp "$STAGE/usr/bin/zorbaton" "$p/bin/"
  cp "$lib/libzorbaton.so.1" "$p/lib/"
  cp "$STAGE/planted.mo" "$p/share/locale/ru/LC_MESSAGES/zorbaton.mo"
done
chmod 1777 "$STAGE/shared"
if env LD_LIBRARY_PATH= LD_DEBUG=libs "$STAGE/shared/bin/zorbaton" --version 2>&1 | grep -qF "trying file=$STAGE/shared/"; then
  echo "the library planted beside a copy of the program was looked for"; exit 1
fi
said() { env LC_ALL=C.UTF-8 LANGUAGE=ru "$1/bin/zorbaton" -x 2>&1 || true; }
if said "$STAGE/shared" | grep -F подброшенный; then echo "a planted catalogue was read"; exit 1; fi
said "$STAGE/own" | grep -qF подброшенный || { echo "the catalogue beside the program was not read"; exit 1; }

# The module into a plain venv with pip, against the staged library and header, as the
# README says; imported there from outside the source tree, and run as a program.
/usr/bin/python3 -m venv "$STAGE/venv"
"$STAGE/venv/bin/pip" install --quiet --no-index --no-build-isolation "$SOURCE/lib/python"
(cd "$STAGE" && env LD_LIBRARY_PATH= "$STAGE/venv/bin/python" -c '
import sys, zorbaton
assert zorbaton.__file__.startswith(sys.prefix), zorbaton.__file__
assert zorbaton.restore(2, zorbaton.pack(2, bytes([0, 1, 2]))) == bytes([0, 1, 2])
print("venv", zorbaton.__version__)')
# python3 -m zorbaton runs the program of the library's prefix, which needs the staged
# library as every staged program does.
[ "$("$STAGE/venv/bin/python" -m zorbaton --version)" = "$("$STAGE/usr/bin/zorbaton" --version)" ]
printf '\1\2\0' | "$STAGE/venv/bin/python" -m zorbaton gzip2 -c | cmp - <(printf '\1\2\0' | "$STAGE/usr/bin/zorbaton" gzip2 -c)
grep -qF "PROGRAM = \"$STAGE/usr/bin/zorbaton\"" "$(find "$STAGE/venv" -name _program.py)"
