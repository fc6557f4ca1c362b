#!/usr/bin/env bash
# Serves one folder on 127.0.0.1 with nginx the way a patch server answers the
# game: 200 and the whole file, 206 with Content-Range for "Range: bytes=N-",
# 416 for a range past the end. The main command serves the demo's patches
# with it and the tests' nginx fixture runs it too.
#
#   scripts/patch-server.sh ROOT STATE PORT LIMIT_RATE
#
# ROOT is the folder served; STATE is nginx's own folder (made if missing):
# nginx.conf, written from scripts/nginx.conf.in, error.log, access.log (one
# line a request, with its Range header), nginx.pid and the temporary folders.
# LIMIT_RATE caps each answer at that many bytes per second (0: no limit).
# The script then becomes nginx, in the foreground: the caller's pid is the
# server's and a signal to it stops the server. STATE/nginx.pid is written
# once the port listens; a port in use makes nginx exit with "Address already
# in use" in STATE/error.log, and the caller picks another. nginx is $QO_NGINX,
# else the one on PATH or in /usr/sbin.
set -euo pipefail

usage() {
  echo "usage: patch-server.sh ROOT STATE PORT LIMIT_RATE" >&2
  exit 2
}
fail() {
  echo "patch-server.sh: $1" >&2
  exit 1
}

[ $# -eq 4 ] || usage
root_arg=$1 state_arg=$2 port=$3 limit_rate=$4

[[ $port =~ ^[1-9][0-9]{0,4}$ ]] && [ "$port" -le 65535 ] || fail "bad port: $port"
[[ $limit_rate =~ ^(0|[1-9][0-9]{0,11})$ ]] || fail "bad limit rate: $limit_rate"
# The paths go into the configuration unquoted: nothing in them may end a
# directive or start a variable, nor look like a placeholder.
check_path() {
  [[ $1 =~ ^/[^[:space:]\;\{\}\"\'\$\\#@]*$ ]] || fail "path not usable in nginx.conf: $1"
}
[ -d "$root_arg" ] || fail "no folder to serve: $root_arg"
[[ $state_arg == /* ]] || state_arg=$PWD/$state_arg
check_path "$state_arg"
mkdir -p "$state_arg"
root=$(cd "$root_arg" && pwd -P)/
state=$(cd "$state_arg" && pwd -P)
check_path "$root"
check_path "$state"

nginx=${QO_NGINX:-$(PATH=$PATH:/usr/sbin command -v nginx || true)}
[ -x "$nginx" ] || fail "nginx not found (scripts/setup.sh installs nginx-light)"
template=$(dirname "${BASH_SOURCE[0]}")/nginx.conf.in
conf=$(< "$template") || fail "cannot read $template"

# Quoted replacements: bash would read '&' in them as the match.
conf=${conf//@PREFIX@/"$state"}
conf=${conf//@ROOT@/"$root"}
conf=${conf//@PORT@/"$port"}
conf=${conf//@LIMIT_RATE@/"$limit_rate"}
printf '%s\n' "$conf" > "$state/nginx.conf"
# A stale pid file would read as this run's readiness, an old error log as
# this run's failure.
rm -f "$state/nginx.pid"
: > "$state/error.log"

exec "$nginx" -p "$state" -e "$state/error.log" -c "$state/nginx.conf"
