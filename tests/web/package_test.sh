#!/usr/bin/env bash
# The npm package as a user gets it: installed from its tarball into an empty folder, with
# no network, and its tests run there by node.
# usage: package_test.sh TARBALL ZORBATON_PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tarball=$(realpath "$1")
program=$(realpath "$2")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
npm init -y >/dev/null
npm install --offline --no-audit --no-fund --loglevel=error "$tarball" >/dev/null
cp "$here/package.test.mjs" "$here/package_memory.test.mjs" .
ZORBATON_PROGRAM=$program node --test package.test.mjs package_memory.test.mjs
