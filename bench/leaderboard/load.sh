#!/usr/bin/env bash
# The leaderboard service under load, beside Redis' own figure for the same command in the
# same run. Starts a redis-server (appendonly, appendfsync always: what `make server` runs),
# fills the six boards with PLAYERS players each (default 100000), then measures with wrk
# (keep-alive) against zorbly-leaderboard pinned to one core, and with redis-benchmark against
# Redis directly:
#   - rank reads (GET .../players/ID; Redis: EVALSHA of the same script, random players),
#   - submissions (POST .../scores; Redis: EVALSHA of the submit script, random scores),
#   - the HTTP layer alone (a 404, no Redis),
# each with 1, 4 and 16 connections; then rank reads with 1, 2 and 4 service processes on one
# port (SO_REUSEPORT), each on a core of its own. "per core" divides by the CPU time the
# service really used. Redis gets a core of its own, the load generators the rest.
#
#   bench/leaderboard/load.sh [BUILD_DIR]    (default build/release; SECONDS_EACH=5 PLAYERS=..)
set -euo pipefail
export LC_ALL=C

build=${1:-build/release}
each=${SECONDS_EACH:-5}
players=${PLAYERS:-100000}
service=$build/zorbly-leaderboard
preloader=$build/bench_leaderboard
for exe in "$service" "$preloader"; do
  [ -x "$exe" ] || { echo "load.sh: no $exe; build first (cmake --build --preset release)" >&2; exit 2; }
done
for tool in redis-server redis-benchmark wrk taskset; do
  command -v "$tool" >/dev/null || { echo "load.sh: $tool is missing (scripts/install-deps)" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mapfile -t cpus < <(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | while IFS=- read -r a b; do
  seq "$a" "${b:-$a}"; done)
if [ "${#cpus[@]}" -lt 4 ]; then
  echo "load.sh: wants at least 4 cpus (redis, service, load), has ${#cpus[@]}" >&2
  exit 2
fi
redis_cpu=${cpus[0]}
service_cpus=("${cpus[@]:1:4}")
[ "${#cpus[@]}" -lt 7 ] && service_cpus=("${cpus[1]}")
load_cpus=$(IFS=,; echo "${cpus[*]:$((1 + ${#service_cpus[@]}))}")

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

redis_port=$(free_port)
mkdir -p "$work/redis"
taskset -c "$redis_cpu" redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$work/redis" \
  --appendonly yes --appendfsync always --save '' --logfile "$work/redis/log" >/dev/null &
pids+=($!)
for _ in $(seq 100); do redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break; sleep 0.05; done

echo "filling six boards with $players players each ..."
digests=$("$preloader" preload "127.0.0.1:$redis_port" --players "$players")
submit_sha=$(awk '$1 == "submit" {print $2}' <<<"$digests")
player_sha=$(awk '$1 == "player" {print $2}' <<<"$digests")

http_port=$(free_port)
start_services() {  # N: that many processes on the one port, one core each
  service_pids=()
  for i in $(seq 0 $(($1 - 1))); do
    taskset -c "${service_cpus[$i]}" "$service" --redis "127.0.0.1:$redis_port" --port "$http_port" \
      --workers 1 --rate 0 --max-connections-per-address 4096 --wait-replicas 0 \
      2>>"$work/service.log" &
    service_pids+=($!)
    pids+=($!)
  done
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$http_port/v1/boards/classic-score/top?n=1" && break
    sleep 0.05
  done
}
stop_services() {
  for p in "${service_pids[@]}"; do kill "$p"; wait "$p" 2>/dev/null || true; done
}
cpu_ticks() {  # user + system ticks of the given processes
  local sum=0
  for p in "$@"; do
    sum=$((sum + $(awk '{print $14 + $15}' "/proc/$p/stat")))
  done
  echo "$sum"
}

cat >"$work/read.lua" <<EOF
math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
request = function()
  return wrk.format("GET", string.format("/v1/boards/classic-score/players/p%012d", math.random(0, $players - 1)))
end
EOF
cat >"$work/submit.lua" <<EOF
math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
request = function()
  local body = string.format('{"player":"p%012d","score":%d}', math.random(0, $players - 1), math.random(0, 999999999))
  return wrk.format("POST", "/v1/boards/classic-score/scores", {["Content-Type"] = "application/json"}, body)
end
EOF
cat >"$work/missing.lua" <<'EOF'
request = function() return wrk.format("GET", "/v1/nothing-here") end
EOF

# wrk SCRIPT CONNECTIONS -> "requests/s per-core-requests/s non-2xx"
wrk_run() {
  local threads=$(($2 < 4 ? $2 : 4))
  local before after
  before=$(cpu_ticks "${service_pids[@]}")
  taskset -c "$load_cpus" wrk -t "$threads" -c "$2" -d "${each}s" -s "$work/$1.lua" \
    "http://127.0.0.1:$http_port" >"$work/wrk.out" 2>&1
  after=$(cpu_ticks "${service_pids[@]}")
  awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" -v secs="$each" '
    /Requests\/sec/ {rps = $2}
    /Non-2xx/ {bad = $NF}
    END {
      cores = ticks / hz / secs
      printf "%.0f %.0f %s\n", rps, (cores > 0 ? rps / cores : 0), (bad == "" ? 0 : bad)
    }' "$work/wrk.out"
}
# redis-benchmark CONNECTIONS ARGS... -> requests/s
redis_run() {
  local c=$1
  shift
  local n=$((c == 1 ? 30000 : 150000))
  taskset -c "$load_cpus" redis-benchmark -p "$redis_port" -c "$c" -n "$n" -r "$players" --csv "$@" \
    2>/dev/null | tail -1 | awk -F'"' '{printf "%.0f\n", $4}'
}

read_args=(EVALSHA "$player_sha" 2 "zorbly:{classic-score}:rank" "zorbly:{classic-score}:exact"
  "p__rand_int__")
submit_args=(EVALSHA "$submit_sha" 3 "zorbly:{classic-score}:rank" "zorbly:{classic-score}:exact"
  "zorbly:{classic-score}:seq" "p__rand_int__" "0000000__rand_int__" "__rand_int__")

start_services 1
echo
echo "one service process on cpu ${service_cpus[0]}, redis on cpu $redis_cpu, load on cpus $load_cpus;" \
  "${each} s a figure"
printf '%-24s %6s %12s %14s %14s %8s\n' figure conns service/s per-core/s redis-alone/s ratio
declare -A ceiling
for figure in read submit missing; do
  for c in 1 4 16; do
    # Twice each, in turn with Redis alone, and the better of the two: the machine may be
    # shared, and a neighbour's burst should not decide a ratio.
    rps=0 percore=0 bad=0 alone=""
    for _ in 1 2; do
      read -r r p b < <(wrk_run "$figure" "$c")
      [ "$r" -gt "$rps" ] && rps=$r bad=$b
      [ "$p" -gt "$percore" ] && percore=$p
      case $figure in
        read) a=$(redis_run "$c" "${read_args[@]}"); name="rank reads" ;;
        submit) a=$(redis_run "$c" "${submit_args[@]}"); name="submits" ;;
        missing) a=""; name="HTTP alone (404)" ;;
      esac
      [ -n "$a" ] && [ "$a" -gt "${alone:-0}" ] && alone=$a
    done
    ratio=""
    if [ -n "$alone" ] && [ "$alone" -gt 0 ]; then
      ratio=$(awk -v a="$percore" -v b="$alone" 'BEGIN {printf "%.2f", a / b}')
      [ "${ceiling[$figure]:-0}" -lt "$alone" ] && ceiling[$figure]=$alone
    fi
    [ "$figure" != missing ] && [ "$bad" != 0 ] && ratio="$ratio ($bad non-2xx)"
    printf '%-24s %6d %12d %14d %14s %8s\n' "$name" "$c" "$rps" "$percore" "${alone:--}" "$ratio"
    [ "$figure" = read ] && [ "$c" = 16 ] && read16=$percore
  done
done
echo "rank reads per service core against Redis' own ceiling for the command:" \
  "$(awk -v a="$read16" -v b="${ceiling[read]}" 'BEGIN {printf "%.2f", a / b}') (goal 0.85)"

# Normal reads while 500 connections trickle their requests a byte at a time (from ten
# loopback addresses, 50 each).
cat >"$work/slow.py" <<'EOF'
import socket, sys, time
port = int(sys.argv[1])
conns = []
for a in range(2, 12):
    for _ in range(50):
        s = socket.socket()
        s.bind(("127.0.0.%d" % a, 0))
        s.connect(("127.0.0.1", port))
        s.setblocking(False)
        conns.append(s)
print("open", flush=True)
head = b"GET /v1/boards/classic-score/top HTTP/1.1\r\nHost: x\r\nX-Pad: "
end = time.time() + 30
i = 0
while time.time() < end:
    for s in conns:
        try:
            s.send(head[min(i, len(head) - 1):][:1])
        except OSError:
            pass
    i += 1
    time.sleep(0.1)
EOF
taskset -c "$load_cpus" python3 "$work/slow.py" "$http_port" >"$work/slow.out" 2>&1 &
slow_pid=$!
pids+=($slow_pid)
for _ in $(seq 100); do grep -q open "$work/slow.out" 2>/dev/null && break; sleep 0.05; done
taskset -c "$load_cpus" wrk -t 2 -c 4 -d 2s --latency -s "$work/read.lua" "http://127.0.0.1:$http_port" \
  >"$work/wrk.out" 2>&1
kill "$slow_pid" 2>/dev/null || true
awk '/Latency/ && !seen {max = $4; seen = 1} /99%/ {p99 = $2} /Requests\/sec/ {rps = $2}
  END {printf "rank reads beside 500 trickling connections: %.0f /s, 99%% within %s, slowest %s\n", rps, p99, max}' \
  "$work/wrk.out"
stop_services

echo
echo "rank reads, 64 connections, service processes on one port:"
for n in 1 2 4; do
  [ "$n" -gt "${#service_cpus[@]}" ] && break
  start_services "$n"
  read -r rps percore _ < <(wrk_run read 64)
  stop_services
  [ "$n" = 1 ] && one=$rps
  printf '  %d process(es): %8d /s  (%.2f x one)\n' "$n" "$rps" "$(awk -v a="$rps" -v b="$one" 'BEGIN {print a / b}')"
done
echo "redis alone, 64 connections: $(redis_run 64 "${read_args[@]}") /s"
