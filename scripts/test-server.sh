# Sourced by setup.sh: a throw-away PostgreSQL cluster on loopback for the server-kind tests.
# Exports PGHOST, PGPORT and PGUSER for the tests; without a usable server it leaves them unset,
# and the server-kind tests then skip with a message.

start_test_server() {
  SBA_PG_DIR=""
  local bindir
  bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "PostgreSQL binaries not found: server-kind tests will skip"
    return 0
  fi
  SBA_PG_DIR="$(mktemp -d /tmp/sba-pg.XXXXXX)"
  local port=$((20000 + RANDOM % 20000))
  local run_as=()
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || useradd -r -M postgres
    chown postgres "$SBA_PG_DIR"
    run_as=(runuser -u postgres --)
  fi
  "${run_as[@]}" "$bindir/initdb" -D "$SBA_PG_DIR/data" -U sba -A trust -E UTF8 >/dev/null
  "${run_as[@]}" "$bindir/pg_ctl" -D "$SBA_PG_DIR/data" -l "$SBA_PG_DIR/log" -w \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $SBA_PG_DIR -c fsync=off -c full_page_writes=off" start >/dev/null
  export PGHOST=127.0.0.1 PGPORT=$port PGUSER=sba PGDATABASE=postgres
  SBA_PG_BINDIR="$bindir"
  SBA_PG_RUN_AS=("${run_as[@]}")
  echo "PostgreSQL test server on 127.0.0.1:$port"
}

stop_test_server() {
  if [ -n "${SBA_PG_DIR:-}" ] && [ -d "$SBA_PG_DIR/data" ]; then
    "${SBA_PG_RUN_AS[@]}" "$SBA_PG_BINDIR/pg_ctl" -D "$SBA_PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$SBA_PG_DIR"
  fi
}
