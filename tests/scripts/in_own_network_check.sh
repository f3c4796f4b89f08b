#!/usr/bin/env bash
# scripts/in-own-network: a command in its own namespace binds a loopback
# port that a process outside holds, and its exit status comes back; without
# a namespace a held port ends the run before the command, with one line
# naming the port and its holder, and a free one lets the command run.
# Exits 77 (skipped) where no network namespace can be made.
#
#   in_own_network_check.sh REPOSITORY
set -uo pipefail
wrapper="$1/scripts/in-own-network"
failures=0
check() { # NAME OK DETAIL
  if [ "$2" = 1 ]; then echo "PASS $1"; else echo "FAIL $1: $3"; failures=$((failures + 1)); fi
}

listen='const s = require("net").createServer(); s.on("error", (e) => { console.log(e.code); process.exit(1); });
  s.listen(Number(process.argv[1] || 0), "127.0.0.1", () => { console.log(s.address().port); if (process.argv[1]) s.close(); });'
coproc holder { exec node -e "$listen"; }
read -r port <&"${holder[0]}"
holder_pid=$holder_PID
trap 'kill "$holder_pid" 2>/dev/null' EXIT

if ! unshare --net true 2>/dev/null && ! unshare --user --map-root-user --net true 2>/dev/null; then
  echo "no network namespace can be made here; skipped"
  exit 77
fi

out=$("$wrapper" --port "$port" -- node -e "$listen" "$port" 2>&1)
check "in its own namespace the held port is free" "$([ "$out" = "$port" ] && echo 1)" "$out"
"$wrapper" -- sh -c 'exit 3'
status=$?
check "in its own namespace the command's exit status comes back" "$([ $status = 3 ] && echo 1)" "$status"

err=$(OMBREVALE_OWN_NETWORK=off "$wrapper" --port "$port" -- sh -c 'echo ran' 2>&1)
status=$?
expected="scripts/in-own-network: port $port is in use (127.0.0.1:$port, held by node (pid $holder_pid)) and this run has no network namespace of its own"
check "without a namespace a held port is refused in one line" \
  "$([ $status = 1 ] && [ "$err" = "$expected" ] && echo 1)" "$status $err"
kill "$holder_pid"
wait "$holder_pid" 2>/dev/null
OMBREVALE_OWN_NETWORK=off "$wrapper" --port "$port" -- sh -c 'exit 3'
status=$?
check "without a namespace a free port lets the command run" "$([ $status = 3 ] && echo 1)" "$status"

"$wrapper" --available
check "--available says a namespace can be made" "$([ $? = 0 ] && echo 1)" ""
OMBREVALE_OWN_NETWORK=off "$wrapper" --available
check "--available says none is made when it is turned off" "$([ $? = 1 ] && echo 1)" ""

echo "$failures failure(s)"
[ $failures -eq 0 ]
