# Sourced by the panel benchmarks: starts nginx serving the given file as
# "/api/status" with "Connection: close", on a free loopback port.
#   start_nginx WORK_DIR STATUS_FILE [WORKERS]   (sets nginx_port and nginx_pid)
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
    listen 127.0.0.1:$nginx_port backlog=128;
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
