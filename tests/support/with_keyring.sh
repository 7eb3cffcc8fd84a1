#!/usr/bin/env bash
# Runs a command with a Secret Service of its own: a private session bus (dbus-run-session)
# and gnome-keyring with a fresh login keyring, unlocked, in a throwaway data folder.
#   with_keyring.sh COMMAND [ARGS...]
set -euo pipefail

if [ "${MOXIWELL_KEYRING_INSIDE:-}" != 1 ]; then
  export MOXIWELL_KEYRING_INSIDE=1
  exec dbus-run-session -- "$0" "$@"
fi

dir=$(mktemp -d)
keyring_pid=
cleanup() {
  [ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null && wait "$keyring_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
export XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
export XDG_RUNTIME_DIR="$dir/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

printf 'test-pass' | gnome-keyring-daemon --unlock --components=secrets --foreground \
  >"$dir/keyring.log" 2>&1 &
keyring_pid=$!

# Wait until the Secret Service owns its name on the bus.
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
      | grep -q 'boolean true'; then
    break
  fi
  sleep 0.1
done

status=0
"$@" || status=$?
exit "$status"
