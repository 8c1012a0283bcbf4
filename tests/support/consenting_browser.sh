#!/bin/sh
# consenting_browser.sh AUTHORITY ADDRESS
#
# Stands in for the system browser in sign-in tests, set through $BROWSER
# ("sh consenting_browser.sh /path/ca.pem %1"): it opens ADDRESS, an
# authorization address of the tests' own authorization server, which
# consents at once and redirects to the program's loopback address, and
# follows that redirect, as a user's browser does after "Allow". Only the
# tests' throw-away authority AUTHORITY is trusted, and no proxy is used.
# A failure is reported on standard error (the detached browser's output
# goes nowhere a test reads, so the test sees it as a sign-in that never
# finishes, bounded by the program's own time limit).
set -u
if [ $# -ne 2 ]; then
  echo "usage: consenting_browser.sh AUTHORITY ADDRESS" >&2
  exit 2
fi
exec curl --silent --show-error --fail --location --max-redirs 2 --max-time 20 \
  --noproxy '*' --cacert "$1" --output /dev/null "$2"
