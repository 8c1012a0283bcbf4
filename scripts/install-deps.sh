#!/usr/bin/env bash
# Installs the Debian 12 packages that Postvane needs, and only those that are
# missing. Safe to run again: when everything is present it only asks dpkg and
# returns.
#
#   scripts/install-deps.sh program   building and running the program (./run)
#   scripts/install-deps.sh demo      the same, and the demo's POP3 server (./run --demo)
#   scripts/install-deps.sh [all]     everything: tests, fuzzing, code checks, packaging
set -euo pipefail

set_name=${1:-all}

program_packages=(
  # build
  g++ cmake ninja-build pkg-config git
  # libraries
  qt6-base-dev libssl-dev libc-ares-dev
  # decoding headers and MIME bodies for display (brings GLib)
  libgmime-3.0-dev
  # HTML's tokenizer and tree builder, for reading HTML bodies as a browser does
  libgumbo-dev
  # the desktop keyring (Secret Service) for passwords kept outside our files
  libsecret-1-dev
  # the learned score's store
  libsqlite3-dev
  # run time: Qt's platform plugins (a window at all; libqt6gui6 only
  # recommends them), a font, and xdg-open for the links and the Deletion Log
  qt6-qpa-plugins fonts-dejavu-core xdg-utils
)

demo_packages=(
  # a real POP3 server on loopback; python3 finds it a free port
  dovecot-core dovecot-pop3d python3
  # the demo's Japanese mail, in the window and the screenshots
  fonts-ipafont-gothic
)

test_packages=(
  # test and benchmark libraries
  libgtest-dev libgmock-dev libbenchmark-dev
  # tests: certificates, a virtual display (xvfb-run needs xauth, which xvfb
  # only recommends)
  openssl xvfb xauth
  # tests: a private session bus with a real Secret Service, and its command-line tool
  dbus gnome-keyring libsecret-tools
  # fuzzing
  clang libclang-rt-14-dev
  # the code checks: format, clang-tidy
  clang-format clang-tidy
  # the install: manual page, icons, the Debian package and its checks, the
  # completion's test
  scdoc librsvg2-bin dpkg-dev file lintian appstream desktop-file-utils bash-completion
)

case "$set_name" in
  program) packages=("${program_packages[@]}") ;;
  demo) packages=("${program_packages[@]}" "${demo_packages[@]}") ;;
  all) packages=("${program_packages[@]}" "${demo_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/install-deps.sh [program|demo|all]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg -s "$package" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# sudo drops an exported DEBIAN_FRONTEND, so it goes on the command line; as
# root env sets it the same way.
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
else
  as_root=(env DEBIAN_FRONTEND=noninteractive)
fi

echo "Installing: ${missing[*]}"
# Another install may hold dpkg's lock for a while; wait for it rather than fail.
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"

# The tests and the demo run their own Dovecot on free loopback ports; the
# packaged service would only hold ports 110 and 995.
if [ "$set_name" = program ]; then
  exit 0
fi
if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
  "${as_root[@]}" systemctl disable --now dovecot.service dovecot.socket >/dev/null 2>&1 || true
elif [ -x /etc/init.d/dovecot ]; then
  "${as_root[@]}" /etc/init.d/dovecot stop >/dev/null 2>&1 || true
  "${as_root[@]}" update-rc.d dovecot disable >/dev/null 2>&1 || true
fi
