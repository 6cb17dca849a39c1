#!/usr/bin/env bash
# Builds the suite and starts the back office Tallydesk on the embedded SQLite
# database, working on the learning set (demo data).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
touch build/bin/sample
exec build/bin/Tallydesk "$@"
