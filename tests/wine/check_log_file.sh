#!/usr/bin/env bash
# usage: check_log_file.sh RUN PREFIX PROGRAM
#
# Starts PROGRAM, which links the library, in folders that every user may write, as RUN starts it
# under Wine. A vorkatel.log that another user made there beforehand is theirs to read and to fill
# with records of their own, so it is left as it was; one that the library makes is for its owner.
set -euo pipefail

if ((EUID != 0)); then
  echo "only root can give a file to somebody else"
  exit 77
fi
run=$1 prefix=$2 program=$3
somebody_else=65534

fail() {
  echo "check_log_file: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 1777 "$work/theirs" "$work/fresh"
printf ORIGINAL >"$work/theirs/vorkatel.log"
chown "$somebody_else:$somebody_else" "$work/theirs/vorkatel.log"
chmod 0666 "$work/theirs/vorkatel.log"

for folder in theirs fresh; do
  (cd "$work/$folder" && "$run" "$prefix" "$program" </dev/null) || fail "$program failed in $folder"
done

[[ $(cat "$work/theirs/vorkatel.log") == ORIGINAL ]] ||
  fail "another user's vorkatel.log was emptied or written"
[[ -f $work/fresh/vorkatel.log ]] || fail "no vorkatel.log was made"
rights=$(stat -c %a "$work/fresh/vorkatel.log")
(((8#$rights & 8#007) == 0)) || fail "others may use the new vorkatel.log (rights $rights)"
