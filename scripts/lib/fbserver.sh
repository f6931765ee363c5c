# Firebird server on 127.0.0.1 for the multi-workstation tests, without systemd.
# Source this file, then call fbserver_start / fbserver_stop (as root).
#
# fbserver_start exports:
#   VELMORA_TEST_SERVER           host (and port) to put before ":/path" in database names
#   VELMORA_TEST_SERVER_PASSWORD  SYSDBA password
#   VELMORA_TEST_SERVER_DIR       folder the server (user firebird) can create databases in
# It reuses a server it started earlier. When port 3050 belongs to a server it did not
# start (whose password it cannot know), it runs a private instance on another port.

FBSERVER_STATE=${VELMORA_FBSERVER_STATE:-/tmp/velmora-fbserver}
FBSERVER_STOCK_ROOT=/usr/lib/x86_64-linux-gnu/firebird/3.0
FBSERVER_STOCK_SECDB=/var/lib/firebird/3.0/system/security3.fdb

_fbserver_log() { echo "fbserver: $*" >&2; }

_fbserver_port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Waits up to about 20 seconds for a port to accept connections.
_fbserver_wait_port() {
  local i
  for i in $(seq 1 100); do
    _fbserver_port_open "$1" && return 0
    sleep 0.2
  done
  return 1
}

_fbserver_alive() {
  [ -s "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null
}

# fbguard's pidfile holds the server's pid; the guard is its parent.
_fbserver_guard_pid() {
  local server
  server=$(cat "$1" 2>/dev/null) || return 1
  ps -o ppid= -p "$server" 2>/dev/null | tr -d ' '
}

_fbserver_export() {
  local port
  port=$(cat "$FBSERVER_STATE/port")
  if [ "$port" = 3050 ]; then
    export VELMORA_TEST_SERVER=127.0.0.1
  else
    export VELMORA_TEST_SERVER="127.0.0.1/$port"
  fi
  export VELMORA_TEST_SERVER_PASSWORD
  VELMORA_TEST_SERVER_PASSWORD=$(cat "$FBSERVER_STATE/password")
  export VELMORA_TEST_SERVER_DIR="$FBSERVER_STATE/db"
}

# Sets the SYSDBA password in a security database through the embedded engine
# (FIREBIRD names the root whose config points at that security database).
_fbserver_set_password() {
  local secdb=$1 password=$2 root=${3:-} out
  if ! out=$(printf "create or alter user SYSDBA password '%s';\ncommit;\n" "$password" |
    env ${root:+FIREBIRD=$root} isql-fb -q -user SYSDBA "$secdb" 2>&1); then
    _fbserver_log "could not set the SYSDBA password: $out"
    return 1
  fi
  if [ -n "$out" ]; then
    _fbserver_log "isql-fb: $out"
    return 1
  fi
}

# A server root of its own: config naming the port and its own security database.
_fbserver_private_root() {
  local root=$FBSERVER_STATE/root port=$1 f
  rm -rf "$root"
  mkdir -p "$root/bin"
  for f in lib plugins firebird.msg plugins.conf databases.conf UDF; do
    if [ -e "$FBSERVER_STOCK_ROOT/$f" ]; then ln -s "$FBSERVER_STOCK_ROOT/$f" "$root/$f"; fi
  done
  # A linked intl folder makes the server miss the character sets.
  mkdir -p "$root/intl"
  cp "$FBSERVER_STOCK_ROOT"/intl/* "$root/intl/"
  ln -s /usr/sbin/firebird "$root/bin/firebird"
  cp "$FBSERVER_STOCK_SECDB" "$root/security3.fdb"
  cat >"$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
CONF
  chown -R firebird:firebird "$root"
}

fbserver_start() {
  if [ "$(id -u)" -ne 0 ]; then
    _fbserver_log "must run as root"
    return 1
  fi
  local state=$FBSERVER_STATE port password
  mkdir -p "$state/db" "$state/lock"
  chown firebird:firebird "$state" "$state/db" "$state/lock"
  chmod 0755 "$state"
  chmod 0770 "$state/db" "$state/lock"

  if _fbserver_alive "$state/fbguard.pid" && [ -s "$state/port" ] && _fbserver_wait_port "$(cat "$state/port")"; then
    _fbserver_export
    return 0
  fi

  if [ ! -s "$state/password" ]; then
    (umask 077 && od -An -N12 -tx1 /dev/urandom | tr -d ' \n' >"$state/password")
  fi
  password=$(cat "$state/password")

  local env_root=()
  port=3050
  if _fbserver_port_open 3050; then
    port=3051
    while _fbserver_port_open "$port"; do port=$((port + 1)); done
    _fbserver_log "port 3050 is taken; starting a private server on port $port"
    _fbserver_private_root "$port"
    _fbserver_set_password "$state/root/security3.fdb" "$password" "$state/root" || return 1
    chown firebird:firebird "$state/root/security3.fdb"
    env_root=("FIREBIRD=$state/root")
  else
    _fbserver_set_password "$FBSERVER_STOCK_SECDB" "$password" || return 1
    chown firebird:firebird "$FBSERVER_STOCK_SECDB"
  fi
  echo "$port" >"$state/port"

  rm -f "$state/fbguard.pid"
  # The server gets a lock folder of its own, so lock files made by root's embedded
  # tests never stand in its way.
  runuser -u firebird -- env "${env_root[@]}" "FIREBIRD_LOCK=$state/lock" \
    /usr/sbin/fbguard -daemon -forever -pidfile "$state/fbguard.pid" >/dev/null 2>&1 || true
  if ! _fbserver_wait_port "$port"; then
    _fbserver_log "the server did not open port $port"
    fbserver_stop
    return 1
  fi
  _fbserver_export
}

fbserver_stop() {
  local state=$FBSERVER_STATE server guard i
  [ -s "$state/fbguard.pid" ] || return 0
  server=$(cat "$state/fbguard.pid")
  guard=$(_fbserver_guard_pid "$state/fbguard.pid" || true)
  # Stopping the guard stops its server; the server is stopped by hand only if it stays.
  if [ -n "$guard" ] && [ "$guard" != 1 ] && kill -0 "$guard" 2>/dev/null; then
    kill -TERM "$guard" 2>/dev/null || true
  fi
  for i in $(seq 1 100); do
    kill -0 "$server" 2>/dev/null || break
    if [ "$i" = 50 ]; then kill -TERM "$server" 2>/dev/null || true; fi
    sleep 0.1
  done
  if kill -0 "$server" 2>/dev/null; then kill -KILL "$server" 2>/dev/null || true; fi
  rm -f "$state/fbguard.pid"
  # Databases a failed test run left behind.
  rm -f "$state"/db/*.fdb
  if [ -s "$state/port" ]; then
    for i in $(seq 1 50); do
      _fbserver_port_open "$(cat "$state/port")" || break
      sleep 0.1
    done
  fi
  return 0
}
