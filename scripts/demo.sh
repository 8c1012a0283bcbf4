#!/usr/bin/env bash
# Starts Postvane on a demo mailbox: a local Dovecot POP3 server on a free
# loopback port with 38 messages (junk the sample filters catch, friendly
# mail, folded and long headers, one without a Date, encoded senders and
# subjects, Japanese and a long one among them, encoded, multipart and HTML
# bodies), and a demo settings directory holding that account and the sample
# filters. The server stops when Postvane exits.
#
#   scripts/demo.sh <build dir>                 start Postvane on the demo
#   scripts/demo.sh <build dir> --screenshot F  save a picture of the main
#                                               window listing the mailbox as F,
#                                               and of the viewer on the HTML
#                                               newsletter and the Japanese mail
#                                               beside it (F-viewer-html.png,
#                                               F-viewer-japanese.png)
set -euo pipefail

build=${1:?usage: scripts/demo.sh <build dir> [--screenshot FILE]}
shift
screenshot=
if [ "${1:-}" = "--screenshot" ]; then
  screenshot=${2:?--screenshot needs a file}
  screenshot=$(realpath -m "$screenshot")
fi

program="$build/src/app/postvane"
helper="$build/src/app/postvane_demo"
dovecot=$(command -v dovecot || ls /usr/sbin/dovecot 2>/dev/null || true)
if [ -z "$dovecot" ]; then
  echo "The demo needs Dovecot (packages dovecot-core and dovecot-pop3d)." >&2
  exit 1
fi

demo=$(mktemp -d "${TMPDIR:-/tmp}/postvane-demo.XXXXXX")
server_pid=
app_pid=
stop_server() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$demo"
}
trap stop_server EXIT
trap 'exit 130' INT TERM HUP

# The login and auth processes run as other users and must reach their files.
chmod 755 "$demo"
user=demo
password=demo
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$demo/run" "$demo/state" "$demo/home/$user" "$demo/mail"
printf '%s:{PLAIN}%s::::::\n' "$user" "$password" >"$demo/passwd"
"$helper" setup "$demo/settings" "$demo/mail/$user" "127.0.0.1:$port" "$user" "$password"

if [ "$(id -u)" -eq 0 ]; then
  # Dovecot never opens mail as root: as root the mail belongs to nobody.
  mail_uid=$(id -u nobody)
  mail_gid=$(id -g nobody)
  chown -R "$mail_uid:$mail_gid" "$demo/mail" "$demo/home"
  run_as=
  chroot_line=
else
  mail_uid=$(id -u)
  mail_gid=$(id -g)
  run_as="default_internal_user = $(id -un)
default_login_user = $(id -un)
default_internal_group = $(id -gn)"
  chroot_line="  chroot ="
fi

cat >"$demo/dovecot.conf" <<CONF
protocols = pop3
listen = 127.0.0.1
base_dir = $demo/run
state_dir = $demo/state
log_path = $demo/dovecot.log
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain apop
auth_failure_delay = 0
first_valid_uid = 0
mail_location = maildir:$demo/mail/%u
pop3_uidl_format = %08Xu%08Xv
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $demo/passwd
}
userdb {
  driver = static
  args = uid=$mail_uid gid=$mail_gid home=$demo/home/%u
}
$run_as
service anvil {
$chroot_line
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
service pop3-login {
$chroot_line
  inet_listener pop3 {
    address = 127.0.0.1
    port = $port
  }
  inet_listener pop3s {
    port = 0
  }
}
CONF

"$dovecot" -F -c "$demo/dovecot.conf" </dev/null >"$demo/dovecot.out" 2>&1 &
server_pid=$!

# Wait for the greeting.
greeted=
for _ in $(seq 1 100); do
  if { exec 3<>"/dev/tcp/127.0.0.1/$port"; } 2>/dev/null; then
    if read -r -t 2 line <&3 && [[ $line == +OK* ]]; then greeted=yes; fi
    printf 'QUIT\r\n' >&3 || true
    exec 3>&-
    [ -n "$greeted" ] && break
  fi
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$greeted" ]; then
  echo "The demo POP3 server did not start:" >&2
  cat "$demo/dovecot.out" "$demo/dovecot.log" >&2 2>/dev/null || true
  exit 1
fi
echo "Demo POP3 server on 127.0.0.1:$port (user $user, password $password)."

if [ -n "$screenshot" ]; then
  mkdir -p "$(dirname "$screenshot")"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$helper" screenshot "$demo/settings" "$screenshot"
  exit 0
fi

echo "Press Open Connection (F2) to list the demo mailbox."
# Postvane runs in the background so that a signal to this script reaches
# the trap at once; the server stops as soon as Postvane exits.
"$program" --config-dir "$demo/settings" &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=
exit $status
