# A private MariaDB server for tests and benchmarks: a fresh data folder under a
# temporary directory, a Unix socket and a loopback port, nothing else listening.
# mariadb_start exports LANDSUITE_MARIADB_SOCKET, _HOST, _PORT, _USER, _PASSWORD
# and _DATABASE; mariadb_stop stops the server and removes the folder.

mariadb_start() {
  local installer server
  installer=$(command -v mariadb-install-db || command -v mysql_install_db || true)
  server=$(command -v mariadbd || command -v mysqld || ls /usr/sbin/mariadbd /usr/sbin/mysqld 2>/dev/null | head -n1 || true)
  if [ -z "$installer" ] || [ -z "$server" ]; then
    echo "mariadb: server not installed (scripts/setup installs mariadb-server)" >&2
    return 1
  fi
  MARIADB_DIR=$(mktemp -d /tmp/landsuite-mariadb.XXXXXX)
  local port=$(( 20000 + RANDOM % 20000 ))
  local user_opt=()
  [ "$(id -u)" -ne 0 ] || user_opt=(--user=root)
  cat > "$MARIADB_DIR/my.cnf" <<CNF
[mysqld]
datadir=$MARIADB_DIR/data
socket=$MARIADB_DIR/mysqld.sock
pid-file=$MARIADB_DIR/mysqld.pid
port=$port
bind-address=127.0.0.1
lower_case_table_names=1
character-set-server=latin1
collation-server=latin1_bin
skip-name-resolve
innodb_buffer_pool_size=64M
innodb_flush_log_at_trx_commit=2
log-error=$MARIADB_DIR/error.log
CNF
  "$installer" --defaults-file="$MARIADB_DIR/my.cnf" "${user_opt[@]}" \
      --auth-root-authentication-method=normal --skip-test-db >"$MARIADB_DIR/install.log" 2>&1 || {
    echo "mariadb: install-db failed:" >&2; cat "$MARIADB_DIR/install.log" >&2; return 1; }
  "$server" --defaults-file="$MARIADB_DIR/my.cnf" "${user_opt[@]}" >/dev/null 2>&1 &
  MARIADB_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -S "$MARIADB_DIR/mysqld.sock" ] && break
    sleep 0.2
  done
  if [ ! -S "$MARIADB_DIR/mysqld.sock" ]; then
    echo "mariadb: server did not start:" >&2; cat "$MARIADB_DIR/error.log" >&2; return 1
  fi
  # A test account with a generated password; the password lives only in this
  # process's environment for the duration of the run.
  LANDSUITE_MARIADB_PASSWORD=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  local client
  client=$(command -v mariadb || command -v mysql)
  "$client" --no-defaults --socket="$MARIADB_DIR/mysqld.sock" -uroot <<SQL
CREATE DATABASE landsuite_test CHARACTER SET latin1 COLLATE latin1_bin;
CREATE USER 'landsuite'@'localhost' IDENTIFIED BY '$LANDSUITE_MARIADB_PASSWORD';
CREATE USER 'landsuite'@'127.0.0.1' IDENTIFIED BY '$LANDSUITE_MARIADB_PASSWORD';
GRANT ALL PRIVILEGES ON *.* TO 'landsuite'@'localhost';
GRANT ALL PRIVILEGES ON *.* TO 'landsuite'@'127.0.0.1';
SQL
  export LANDSUITE_MARIADB_SOCKET="$MARIADB_DIR/mysqld.sock"
  export LANDSUITE_MARIADB_HOST=127.0.0.1
  export LANDSUITE_MARIADB_PORT=$port
  export LANDSUITE_MARIADB_USER=landsuite
  export LANDSUITE_MARIADB_PASSWORD
  export LANDSUITE_MARIADB_DATABASE=landsuite_test
}

mariadb_stop() {
  if [ -n "${MARIADB_PID:-}" ]; then
    kill "$MARIADB_PID" 2>/dev/null || true
    wait "$MARIADB_PID" 2>/dev/null || true
  fi
  [ -n "${MARIADB_DIR:-}" ] && rm -rf "$MARIADB_DIR"
  MARIADB_PID=; MARIADB_DIR=
}
