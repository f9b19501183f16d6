#!/usr/bin/env bash
# usage: check_exports.sh OBJDUMP LIBRARY
#
# The library must export what the headers mark, and nothing else.
set -euo pipefail
root=$(dirname "${BASH_SOURCE[0]}")/../..

# TProtocolBase holds only enumerations, and a Windows host makes its own type information.
declared=$("$root/tests/package/declared_exports.sh" "$root/include/vorkatel" | grep -vx TProtocolBase)
exported=$("$1" -p "$2" | sed -nE '/Ordinal\/Name Pointer/,/^$/s/^\s*\[ *[0-9]+\] //p' | c++filt -n |
  sed -E 's/^(vtable|typeinfo|typeinfo name) for //; s/::.*//' | sort -u)
diff <(echo "$declared") <(echo "$exported")
