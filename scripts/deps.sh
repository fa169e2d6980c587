#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Needs root (apt-get); otherwise says what to install.
set -euo pipefail
# The build (cmake, ninja, g++, clang for the test command's second compiler,
# oneTBB for the check's threads),
# the tests (googletest, tmux, the independent dBase readers, pandas for the
# pairs file, groff and man-db for the manual page) and the package (dpkg-dev
# for dpkg-shlibdeps, file, which CPack runs on the programs).
want=(cmake ninja-build g++ clang googletest libgtest-dev libgmock-dev libtbb-dev tmux python3 python3-dbf
  python3-dbfread python3-pandas groff-base man-db dpkg-dev file)
if [ "${1:-}" = "--bench" ]; then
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
