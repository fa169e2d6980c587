#!/usr/bin/env bash
# Installs the Debian packages a job needs, when missing. Needs root
# (apt-get); otherwise says what to install.
#
#   deps.sh           what twin6 needs to build and run (./scripts/run.sh)
#   deps.sh --test    and what the test command needs (./scripts/test.sh)
#   deps.sh --bench   and what the benchmarks need (bench/run_check_bench.sh)
set -euo pipefail
# The build: cmake, ninja, g++, and oneTBB for the check's threads.
want=(cmake ninja-build g++ libtbb-dev)
case "${1:-}" in
  "") ;;
  --test | --bench)
    # The tests: clang for the second compiler, googletest, tmux, the
    # independent dBase readers, pandas for the pairs file, groff and man-db
    # for the manual pages; the package: dpkg-dev for dpkg-shlibdeps, file,
    # which CPack runs on the programs, and lintian, which judges the package.
    want+=(clang googletest libgtest-dev libgmock-dev tmux python3 python3-dbf python3-dbfread
      python3-pandas groff-base man-db dpkg-dev file lintian)
    if [ "$1" = --bench ]; then
      want+=(strace time)
      # DuckDB's Node package for the benchmark's SQL anchor, beside it
      # (bench/duckdb), at the version its lock file names.
      bench_node="$(cd "$(dirname "$0")/../bench/duckdb" && pwd)"
      if [ ! -d "$bench_node/node_modules/@duckdb/node-api" ]; then
        if command -v npm >/dev/null; then
          (cd "$bench_node" && npm ci --no-audit --no-fund --silent) ||
            echo "deps.sh: could not install DuckDB's Node package in $bench_node" >&2
        else
          echo "deps.sh: the DuckDB anchor of the benchmark needs Node.js and npm" >&2
        fi
      fi
    fi
    ;;
  *)
    echo "deps.sh: unknown option $1 (give none, --test or --bench)" >&2
    exit 2
    ;;
esac
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Please install these Debian packages first: ${missing[*]}" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
