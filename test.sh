#!/usr/bin/env bash
# Builds the suite and runs every test, the database tests on SQLite and on a
# throwaway PostgreSQL cluster (private socket, removed at the end).
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
PGROOT=$(mktemp -d /tmp/zq-pg.XXXXXX)
PGPORT=${ZQ_TEST_PG_PORT:-55432}
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop_pg() {
  if [ -f "$PGROOT/data/postmaster.pid" ]; then
    as_pg "$PGBIN/pg_ctl" -D "$PGROOT/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$PGROOT"
}
trap stop_pg EXIT

if [ -z "${ZQ_TEST_PG:-}" ] && [ -n "$PGBIN" ]; then
  mkdir -p "$PGROOT/sock"
  [ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$PGROOT"
  chmod 755 "$PGROOT"
  as_pg "$PGBIN/initdb" -D "$PGROOT/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
  as_pg "$PGBIN/pg_ctl" -D "$PGROOT/data" -l "$PGROOT/log" -w \
    -o "-k $PGROOT/sock -c listen_addresses='' -p $PGPORT -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
    start >/dev/null
  export ZQ_TEST_PG="host=$PGROOT/sock port=$PGPORT user=postgres"
  echo "test.sh: PostgreSQL test server on $PGROOT/sock:$PGPORT"
fi

cd build
ctest --output-on-failure -j"$(nproc)" "$@"
