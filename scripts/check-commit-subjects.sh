#!/usr/bin/env bash
# Commit subjects of at most 72 characters, so that `git log --oneline`, a
# shortlog and a mail client show them whole. Only the commits not yet
# shared are checked (those since origin/main, else since the last tag);
# history stays as it was written.
#
#   scripts/check-commit-subjects.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
readonly max_subject_length=72

if git rev-parse --verify --quiet origin/main >/dev/null; then
  base=origin/main
elif base=$(git describe --tags --abbrev=0 2>/dev/null); then
  :
else
  echo "no origin/main and no tag: no commits to check"
  exit 0
fi

status=0
while IFS= read -r line; do
  commit=${line%% *}
  subject=${line#* }
  if [ "${#subject}" -gt "$max_subject_length" ]; then
    echo "commit $commit: subject of ${#subject} characters (at most $max_subject_length): $subject"
    status=1
  fi
done < <(git log --no-merges --format='%h %s' "$base..HEAD")
exit $status
