#!/usr/bin/env bash
# Runs ./run from a copy of its own, with stand-ins for CMake, CTest and dpkg that are as loud as the
# real ones, and checks what a user sees: a line for each step, the whole output in a log under
# build/, the end of that log when a step fails, and a summary that names every test that failed or
# did not run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree" "$work/bin"
cp "$here/../../run" "$work/tree/run"

# Every package counts as installed.
cat >"$work/bin/dpkg-query" <<'END'
#!/bin/sh
echo installed
END
# Configuring says nothing; a build prints a line for each of its 400 steps, and fails when asked.
cat >"$work/bin/cmake" <<'END'
#!/usr/bin/env bash
[[ $1 == --build ]] || exit 0
for ((i = 1; i <= 400; i++)); do echo "[$i/400] Building CXX object step_$i.o"; done
[[ -z ${BUILD_FAILS:-} ]] && exit 0
echo "step_400.cc:1:1: error: the build broke here"
exit 1
END
# 300 tests, of which one is skipped, and one fails when asked; with the closing lines of CTest.
cat >"$work/bin/ctest" <<'END'
#!/usr/bin/env bash
if [[ " $* " == *" --show-only "* ]]; then echo "Total Tests: 300"; exit 0; fi
for ((i = 1; i <= 300; i++)); do
  result=Passed
  ((i == 7)) && result=Skipped
  ((i == 9)) && [[ -n ${TEST_FAILS:-} ]] && result=***Failed
  echo "    Start $i: Suite.Case$i"
  echo "$i/300 Test #$i: Suite.Case$i ....   $result    0.01 sec"
done
echo
if [[ -n ${TEST_FAILS:-} ]]; then
  echo "99% tests passed, 1 tests failed out of 300"
else
  echo "100% tests passed, 0 tests failed out of 300"
fi
printf '\nLabel Time Summary:\nbase    =   3.00 sec*proc (300 tests)\n\n'
printf 'Total Test time (real) =   3.00 sec\n\nThe following tests did not run:\n\t  7 - Suite.Case7 (Skipped)\n'
[[ -z ${TEST_FAILS:-} ]] && exit 0
printf '\nThe following tests FAILED:\n\t  9 - Suite.Case9 (Failed)\nErrors while running CTest\n'
exit 8
END
chmod +x "$work/bin"/*

# run_it [VARIABLE=VALUE...]: ./run test, with its output in $work/said and its status in $status.
run_it() {
  status=0
  env "$@" PATH="$work/bin:$PATH" "$work/tree/run" test >"$work/said" 2>&1 </dev/null || status=$?
}

failed() {
  echo "check: $1. It said:" >&2
  cat "$work/said" >&2
  exit 1
}

said() { grep -qF -- "$1" "$work/said"; }

run_it
((status == 0)) || failed "a passing run failed"
(($(wc -l <"$work/said") <= 8)) || failed "a passing run said too much"
said "run: building the release preset; the whole output goes to build/logs/build-release.log" ||
  failed "the build did not say what it does"
said "run: running 300 tests of the release preset" || failed "the tests did not say how many"
said "100% tests passed, 0 tests failed out of 300" || failed "ctest's closing line is missing"
said "7 - Suite.Case7 (Skipped)" || failed "the skipped test is not named"
! said "Label Time Summary" || failed "the summary has the labels' times"
grep -qx "\[400/400\] Building CXX object step_400.o" "$work/tree/build/logs/build-release.log" ||
  failed "the build's log is not whole"
grep -q "^300/300 Test" "$work/tree/build/logs/test-release.log" || failed "the tests' log is not whole"

run_it TEST_FAILS=1
((status != 0)) || failed "a run with a failing test passed"
said "9 - Suite.Case9 (Failed)" || failed "the failed test is not named"
said "7 - Suite.Case7 (Skipped)" || failed "the skipped test is not named when another fails"
said "$work/tree/build/logs/test-release.log" || failed "the failing tests' log is not named"

run_it BUILD_FAILS=1
((status != 0)) || failed "a failing build passed"
said "error: the build broke here" || failed "the end of the build's log is not shown"
said "$work/tree/build/logs/build-release.log" || failed "the failed build's log is not named"
! said "run: running" || failed "the tests ran after a failed build"

# A slip of the keyboard is named, above the usage.
mkdir -p "$work/tree/bench"
: >"$work/tree/bench/messaging_bench.cc"
for words in tests "test release extra" "bench message" packages; do
  status=0
  # shellcheck disable=SC2086
  PATH="$work/bin:$PATH" "$work/tree/run" $words >"$work/said" 2>&1 </dev/null || status=$?
  ((status == 2)) || failed "'./run $words' did not end with the usage"
  said "usage: ./run demo" || failed "'./run $words' did not show the usage"
done
said "run: packages takes the name of one package or more" || failed "no package was no slip"
PATH="$work/bin:$PATH" "$work/tree/run" bench message >"$work/said" 2>&1 </dev/null || true
said "run: there is no benchmark message; they are: messaging" || failed "the benchmark is not named"
PATH="$work/bin:$PATH" "$work/tree/run" test release extra >"$work/said" 2>&1 </dev/null || true
said "run: test takes at most one word, not: release extra" || failed "the extra word is not named"
PATH="$work/bin:$PATH" "$work/tree/run" tests >"$work/said" 2>&1 </dev/null || true
said "run: there is no step tests" || failed "the word that it did not know is not named"

# A root made from scratch may have no /etc/hosts at all.
: >"$work/hosts"
status=0
# shellcheck disable=SC2016
unshare -rm sh -c 'mount --bind "$1" /etc/hosts && exec "$2" test' - "$work/hosts" "$work/tree/run" \
  >"$work/said" 2>&1 || status=$?
((status != 0)) || failed "the tests went on without localhost"
said "echo '127.0.0.1 localhost' >>/etc/hosts" || failed "it did not say how to add localhost"
echo "check: ./run says what it does, and keeps the rest in its logs"
