#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Postvane
# need, and only those that are missing. Safe to run again: when everything is
# present it only asks dpkg and returns.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config git
  # libraries
  qt6-base-dev libssl-dev libc-ares-dev libgtest-dev libgmock-dev libbenchmark-dev
  # decoding headers and MIME bodies for display (brings GLib)
  libgmime-3.0-dev
  # HTML's tokenizer and tree builder, for reading HTML bodies as a browser does
  libgumbo-dev
  # the desktop keyring (Secret Service) for passwords kept outside our files
  libsecret-1-dev
  # tests: a real POP3 server, certificates, fonts for offscreen rendering, a virtual display
  # (xvfb-run needs xauth, which xvfb only recommends)
  dovecot-core dovecot-pop3d openssl fonts-dejavu-core xvfb xauth python3
  # the demo's Japanese mail, in the window and the screenshots
  fonts-ipafont-gothic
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

missing=()
for package in "${packages[@]}"; do
  if ! dpkg -s "$package" >/dev/null 2>&1 ||
     ! dpkg -s "$package" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another install may hold dpkg's lock for a while; wait for it rather than fail.
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"

# The tests run their own Dovecot on free loopback ports; the packaged service
# would only hold ports 110 and 995.
if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
  "${as_root[@]}" systemctl disable --now dovecot.service dovecot.socket >/dev/null 2>&1 || true
elif [ -x /etc/init.d/dovecot ]; then
  "${as_root[@]}" /etc/init.d/dovecot stop >/dev/null 2>&1 || true
  "${as_root[@]}" update-rc.d dovecot disable >/dev/null 2>&1 || true
fi
