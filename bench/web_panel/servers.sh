# Sourced by the panel benchmarks: the panel server and nginx beside it,
# each stopped when the script exits.
#   start_servers BUILD_DIR [NGINX_WORKERS]
# sets work (a scratch folder), panel_port and nginx_port; the status the
# panel serves is saved as $work/status.json, which nginx serves as
# "/api/status" with "Connection: close".
start_servers() {
  local build=$1 workers=${2:-1}
  work=$(mktemp -d)
  chmod 755 "$work"  # nginx workers may run as another user
  server_pid=""
  nginx_pid=""
  trap stop_servers EXIT
  "$build/bench/web_panel/web_panel_bench_server" 0 >"$work/port" &
  server_pid=$!
  for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
  panel_port=$(cat "$work/port")
  curl -sf "http://127.0.0.1:$panel_port/api/status" -o "$work/status.json"
  start_nginx "$work" "$work/status.json" "$workers"
}

stop_servers() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}

start_nginx() {
  local work=$1 status=$2 workers=${3:-1}
  local nginx_bin
  nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
  mkdir -p "$work/www/api" "$work/logs" "$work/tmp"
  cp "$status" "$work/www/api/status"
  nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes $workers;
worker_rlimit_nofile 16384;
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 8192; }
http {
  access_log off;
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fastcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
  keepalive_timeout 0;
  client_header_timeout 5s;
  server {
    # The same listen queue as the panel's (the system's longest).
    listen 127.0.0.1:$nginx_port backlog=4096;
    root $work/www;
    default_type "application/json; charset=utf-8";
    add_header Cache-Control no-cache;
  }
}
CONF
  "$nginx_bin" -p "$work" -c "$work/nginx.conf" &
  nginx_pid=$!
  for _ in $(seq 50); do curl -sf "http://127.0.0.1:$nginx_port/api/status" -o /dev/null && break; sleep 0.1; done
  cmp -s <(curl -sf "http://127.0.0.1:$nginx_port/api/status") "$status" || {
    echo "nginx does not serve the same bytes" >&2
    return 1
  }
}
