#!/usr/bin/env bash
# Builds the suite and starts the back office Tallydesk (or, with the argument
# Snaptill, the touch till) on the embedded SQLite database, working on the
# learning set (demo data).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
touch build/bin/sample
# ./run.sh Snaptill: the touch till instead. The till only opens an installed
# database, so the learning database is put in place here when it is missing.
if [ "${1:-}" = "Snaptill" ]; then
  shift
  mkdir -p build/bin/Data
  [ -e build/bin/Data/VaskDBSample ] || cp build/bin/Template/Sample build/bin/Data/VaskDBSample
  exec build/bin/Snaptill "$@"
fi
exec build/bin/Tallydesk "$@"
