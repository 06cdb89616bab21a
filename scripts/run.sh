#!/usr/bin/env bash
# Installs what is missing, builds, starts the bundled local chat server with a few simulated
# chatters, and connects to it. Until the bot's main window exists, the session is the
# command-line client: type "connect", then "join India:1", "say hello", "tell USER TEXT", "quit".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNATTERLY_TESTS=OFF -DNATTERLY_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ychtd ycht-client

work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
"$build/server/ychtd" --login-port 0 --chat-port 0 --chatters 4 --room India:1 \
    --topic "India:1=Welcome to Natterly's local chat" --pace-ms 20000 \
    >"$work/listeners" 2>"$work/server.log" &
server=$!
for _ in $(seq 100); do
    [ "$(wc -l <"$work/listeners")" -ge 2 ] && break
    kill -0 "$server" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
    sleep 0.1
done
login=$(awk '$1 == "login" { print $2 }' "$work/listeners")
chat=$(awk '$1 == "chat" { print $2 }' "$work/listeners")
echo "Local chat server: login $login, chat $chat (log: $work/server.log)" >&2
echo "Commands: connect | join ROOM | say TEXT | tell USER TEXT | emote TEXT | invite USER | goto USER | ping | close | quit" >&2

YCHT_PASSWORD=${YCHT_PASSWORD:-demo} "$build/tools/ycht-client/ycht-client" \
    --login-server "$login" --chat-server "$chat" --user "${NATTERLY_USER:-operator}"
