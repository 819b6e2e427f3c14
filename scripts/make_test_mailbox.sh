#!/usr/bin/env bash
# Writes a generated test mailbox into the git-ignored .cache/mailboxes/ with tools/pst_writer.
# Usage: scripts/make_test_mailbox.sh [name] [messages] [attachment bytes] [seed]
# The defaults make .cache/mailboxes/generated-1gb.pst: 20,000 messages, about 1 GB.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${TAMBLET_BUILD_DIR:-$root/build}
name=${1:-generated-1gb}
messages=${2:-20000}
attachment_bytes=${3:-33000}
seed=${4:-1}
TAMBLET_BUILD_DIR=$build_dir "$root/scripts/build.sh" pst_writer >/dev/null
mkdir -p "$root/.cache/mailboxes"
out="$root/.cache/mailboxes/$name.pst"
rm -f "$out"
"$build_dir/tools/pst_writer" --generate --messages "$messages" --folders 12 \
  --attachment-bytes "$attachment_bytes" --random-seed "$seed" --out "$out"
echo "$out"
