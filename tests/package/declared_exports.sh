#!/usr/bin/env bash
# usage: declared_exports.sh HEADER_FOLDER
#
# Prints, sorted, the names that the public headers mark for export: classes and functions.
set -euo pipefail
cat "$1"/*.h |
  sed -nE 's/^(class|struct) VORKATEL_API (\w+).*/\2/p; s/^(extern "C" )?VORKATEL_API .*\b(\w+)\(.*/\2/p' |
  sort -u
