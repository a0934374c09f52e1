#!/usr/bin/env bash
# Makes a file with holes and the archive bsdtar (Windows' own tar.exe) makes of it by default:
#   sparse-fixture.sh <folder>   ->  <folder>/in/Data/holes.bin and <folder>/holes.tgz
# Fails when the archive does not store the file with its holes (a file system that keeps none).
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/in/Data"
# 24 MiB: six regions of data, some not on block boundaries, and a trailing hole.
python3 - "$out/in/Data/holes.bin" <<'PY'
import random, sys
random.seed(20)
with open(sys.argv[1], 'wb') as f:
    f.truncate(24 << 20)
    for offset in (0, 1 << 20, 5_000_123, 9 << 20, 14_000_000, 20 << 20):
        f.seek(offset)
        f.write(bytes(random.randrange(1, 256) for _ in range(70_000)))
PY
bsdtar -czf "$out/holes.tgz.part" -C "$out/in" Data
gzip -dc "$out/holes.tgz.part" | grep -ca 'GNU.sparse.realsize=' >/dev/null \
  || { echo "sparse-fixture: bsdtar stored no holes" >&2; exit 1; }
mv "$out/holes.tgz.part" "$out/holes.tgz"
