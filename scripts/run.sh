#!/usr/bin/env bash
# Installs what is missing, builds, starts the bundled local chat server with a few simulated
# chatters, and runs the bot against it: it logs in, joins India:1 and answers the chatters'
# private messages from the starter training in build/release/app/Data.xml. Each chatter asks
# the bot something about every 30 s for as long as the demo runs (three messages at most an
# exchange), so the bot is seen answering all along.
# Without a display the bot runs without a window and prints its status line, title
# and chat log on standard output. NATTERLY_USER and YCHT_PASSWORD choose the login.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNATTERLY_TESTS=OFF -DNATTERLY_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ychtd natterly

work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
"$build/server/ychtd" --login-port 0 --chat-port 0 --chatters 4 --room India:1 \
    --topic "India:1=Welcome to Natterly's local chat" --pace-ms 20000 \
    --pm-pace-ms 30000 --max-replies 3 \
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

# The bot's files (Data.xml, UnAns.dat, discussion.rtf) lie beside the program; the bot copies
# the starter training there on its first start, and it is the operator's from then on.
data="$build/app"

# The demo keeps its settings apart from the operator's own: it answers private messages in
# Conversation Mode with a default response for what it was not taught.
export XDG_CONFIG_HOME="$PWD/$build/demo-config"
if [ ! -f "$XDG_CONFIG_HOME/Ntly2/Ntly2.conf" ]; then
    mkdir -p "$XDG_CONFIG_HOME/Ntly2"
    cat >"$XDG_CONFIG_HOME/Ntly2/Ntly2.conf" <<'CONF'
[%General]
Speed=5
StartInAdv=0
DefaultResponse="Sorry, I have not learnt an answer to that yet."

[AdvMode]
DummyMsg=Hi
RoomRepeat=1
PMDuration=5
AutoReply=1
RoomList="India:1,Programming,"
10Msg="Hello everyone!,Anyone here from Delhi?,"
CONF
fi

headless=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display: the bot runs without a window and reports on standard output (Ctrl-C ends it)." >&2
    headless=(--headless)
fi
status=0
YCHT_PASSWORD=${YCHT_PASSWORD:-demo} "$build/app/natterly" "${headless[@]}" \
    --user "${NATTERLY_USER:-natterly}" --login-server "$login" --chat-server "$chat" \
    --data-dir "$data" || status=$?
exit "$status"
