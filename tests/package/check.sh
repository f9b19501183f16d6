#!/usr/bin/env bash
# Installs the build in BUILD_FOLDER, checks what the library exports, and builds and runs the
# README's host against it in both ways that are offered.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:?usage: check.sh BUILD_FOLDER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cd "$work"
library=$(find "$work/prefix" -name libVorkatel.so)

# The names that the headers mark for export, and those that the library exports, must be the same.
declared=$("$here/declared_exports.sh" prefix/include/vorkatel)
exported=$(nm -DC --defined-only "$library" | cut -d' ' -f3- |
  sed -E 's/^(vtable|typeinfo|typeinfo name) for //; s/::.*//' | sort -u)
diff <(echo "$declared") <(echo "$exported")

# shellcheck disable=SC2016
sed -n '/^```cpp$/,/^```$/{//!p}' "$here/../../README.md" >host.cc

# In a network namespace of its own the host finds no server, and says so.
fails_to_connect() {
  ! echo password | unshare -rn "$1" 127.0.0.1 alice@example.org bob@example.org hello 2>said &&
    [[ $(<said) == "failure kConnection" ]]
}

# Every failure that the header lists is named as it lists it.
{
  echo '#include <string_view>'
  echo '#include <vorkatel/events.h>'
  sed -n '/^struct JFailure {/,/^};/s/^ *\(k[A-Za-z0-9]*\) = .*/\1/p' prefix/include/vorkatel/events.h |
    sed 's/.*/static_assert(std::string_view(JFailureName(JFailure::&)) == "&");/'
  echo 'static_assert(std::string_view(JFailureName(-1)) == "unknown");'
} >names.cc
(($(grep -c JFailure:: names.cc) > 30))
"${CXX:-c++}" -std=c++20 -fsyntax-only -Iprefix/include names.cc

cmake -S "$here" -B with_cmake -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DHOST_SOURCE="$work/host.cc" >/dev/null
cmake --build with_cmake
fails_to_connect with_cmake/host

export PKG_CONFIG_PATH=${library%/*}/pkgconfig
# shellcheck disable=SC2046,SC2086
"${CXX:-c++}" -std=c++20 ${CXXFLAGS:-} host.cc $(pkg-config --cflags --libs vorkatel) -o host
LD_LIBRARY_PATH=${library%/*} fails_to_connect ./host

# The process-wide tables are never destroyed, so an unloaded library leaves a few of their bytes.
ASAN_OPTIONS=detect_leaks=0 with_cmake/unloading_host "$library"
