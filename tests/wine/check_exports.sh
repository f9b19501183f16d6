#!/usr/bin/env bash
# usage: check_exports.sh OBJDUMP LIBRARY
#
# The library must export the six factories and the classes that the headers mark, and nothing else.
set -euo pipefail
headers=$(dirname "${BASH_SOURCE[0]}")/../../include/vorkatel

declared=$({
  echo {Create,Destroy}{JNetWork,QueryInfo} CreateVNCServerManage CreateVNCViewerManager | tr ' ' '\n'
  # TProtocolBase holds only enumerations, and a Windows host makes its own type information.
  sed -nE 's/^(class|struct) VORKATEL_API (\w+).*/\2/p' "$headers"/*.h | grep -vx TProtocolBase
} | sort -u)
exported=$("$1" -p "$2" | sed -nE '/Ordinal\/Name Pointer/,/^$/s/^\s*\[ *[0-9]+\] //p' | c++filt -n |
  sed -E 's/^(vtable|typeinfo|typeinfo name) for //; s/::.*//' | sort -u)
diff <(echo "$declared") <(echo "$exported")
