#!/bin/sh
# keyring_session.sh [--bus-only] PROGRAM [ARGUMENT...]
#
# Runs PROGRAM on a private D-Bus session bus of its own with a real Secret
# Service on it (GNOME Keyring, its login collection created and unlocked),
# in a throw-away home, so that no keyring of the user's is read or changed.
# With --bus-only the keyring is not started (PROGRAM may stand in for it).
# Bus and keyring end with the session. Exits with 77, which CTest counts as
# skipped, when dbus-run-session or gnome-keyring-daemon is not installed.
set -u
keyring=1
if [ "${1:-}" = "--bus-only" ]; then
  keyring=0
  shift
fi
skipped=77
for tool in dbus-run-session gnome-keyring-daemon secret-tool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "keyring_session: $tool is not installed; skipped" >&2
    exit "$skipped"
  fi
done
home=$(mktemp -d "${TMPDIR:-/tmp}/postvane-keyring.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" "$home/data" "$home/config" "$home/cache"
chmod 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" \
  XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
# No display: nothing may fall back on a desktop's bus or show a prompt.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# What tells the tests that the keyring they change is a throw-away one.
export POSTVANE_KEYRING_SESSION=1
# (The bus daemon may say that it cannot raise its file limit: harmless.)
dbus-run-session -- sh -c '
  if [ "$0" = 1 ]; then
    printf %s keyring-session-password |
      gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
  fi
  exec "$@"' "$keyring" "$@"
