#!/usr/bin/env bash
# A whole installation of a real product: our kit against an NSIS installer of the same files, all
# x86_64 under Wine. Prints; checks nothing.
#
# The product, made once from files this machine has: 300 of Wine's x86_64 PE DLLs, Wine's data files
# and the installed packages' documentation (regular files only; names the unpacker would refuse are
# left out). From it: the zstd kit (make-kit.sh), its gzip twin (make-kit.sh --gzip), xz -9 of the
# same tar (what LZMA reaches), and an NSIS installer (LZMA, solid, a 64 MB dictionary, nothing but
# the files). Each round, in turns, installs into a fresh folder: the kit as setup.exe starts it,
# `setup.dat x -y data.dat <target>\` (timed from its start to its request for a key), the gzip kit
# the same way, and the NSIS installer silently, `/S /D=<target>` (timed to its end). Medians of
# ROUNDS rounds (default 3), the sizes and ratios with their goals, and each program's peak
# working set.
#
#   bench/nsis_install.sh        (after scripts/build.sh; installs the nsis package the first time)
#   ROUNDS=0                     only makes the product, the kits and the installer
#   DLLS=60 DOCS='[a-f]*'        a smaller product: that many DLLs, the documentation folders the
#                                pattern names (a product of each choice is made and kept apart)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${ROUNDS:-3}
tree=build/win64
[ -f "$tree/CMakeCache.txt" ] || { echo "nsis_install: run scripts/build.sh first" >&2; exit 1; }
command -v makensis >/dev/null || scripts/install-packages.sh nsis
build() { log=$(cmake --build "$tree" --target setup unpacker unpack_timer 2>&1) || { echo "$log" >&2; exit 1; }; }
bin=$(realpath "$tree")
# The kits are made with any build of the two programs; the timed runs use today's.
[ -f "$bin/setup.exe" ] && [ -f "$bin/src/unpacker/setup.dat" ] || build
dlls=${DLLS:-300} docs=${DOCS:-*}
work=$root/$tree/bench/nsis
[ "$dlls/$docs" = '300/*' ] || work=$work-$dlls-$(tr -c 'a-zA-Z0-9\n-' _ <<<"$docs")
product=$work/product
mkdir -p "$work"

read -r load _ </proc/loadavg
echo "nsis_install: load $load on $(nproc) CPUs" >&2

if [ ! -f "$work/product.done" ]; then
  rm -rf "$product"
  mkdir -p "$product/bin" "$product/share" "$product/doc"
  find /usr/lib/x86_64-linux-gnu/wine/x86_64-windows -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort | head -n "$dlls" |
    while read -r dll; do cp "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/$dll" "$product/bin/"; done
  (cd /usr/share/wine && find . -type f -exec cp --parents -t "$product/share" {} +)
  # shellcheck disable=SC2086 # the pattern is meant to expand
  (cd /usr/share/doc && find $docs -type f -exec cp --parents -t "$product/doc" {} +)
  chmod -R u+rwX "$product"
  # What the unpacker would refuse (names Windows cannot hold, case twins) is left out.
  cmake --build build/native --target kit_check >/dev/null
  build/native/tools/kit_check "$product" | while IFS= read -r refused; do rm -rf "${product:?}/${refused%: *}"; done || true
  touch "$work/product.done"
  rm -f "$work"/kit-*/data.dat "$work/nsis.exe" "$work/xz.size"
fi

# The four are made at once, each on one core at most, and each only once.
make_kit() { # zstd|gzip
  [ -f "$work/kit-$1/data.dat" ] && return
  local option= started=$SECONDS
  [ "$1" = gzip ] && option=--gzip
  SETUP_EXE="$bin/setup.exe" SETUP_DAT="$bin/src/unpacker/setup.dat" \
    scripts/make-kit.sh $option "$product" "$work/kit-$1" win64 >/dev/null
  echo "$((SECONDS - started))" >"$work/kit-$1/seconds"
}
make_xz() { # of the same tar as make-kit.sh makes, by the same command
  [ -f "$work/xz.size" ] && return
  local started=$SECONDS
  (cd "$product" && LC_ALL=C tar --format=gnu --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner \
    --mode='a+rX,u+w,go-w' -cf - .) | tee >(sha256sum >"$work/tar.sha256") | xz -9 -T1 -c | wc -c >"$work/xz.size.part"
  echo "$((SECONDS - started))" >"$work/xz.seconds"
  mv "$work/xz.size.part" "$work/xz.size"
}
make_nsis() {
  [ -f "$work/nsis.exe" ] && return
  cat >"$work/product.nsi" <<EOF
Unicode true
Target amd64-unicode
SetCompressor /SOLID /FINAL lzma
SetCompressorDictSize 64
Name "Product"
OutFile "$work/nsis.exe.part"
InstallDir "C:\\Product"
RequestExecutionLevel user
Section
  SetOutPath \$INSTDIR
  File /r "$product/*"
SectionEnd
EOF
  local started=$SECONDS
  makensis -V1 "$work/product.nsi"
  echo "$((SECONDS - started))" >"$work/nsis.seconds"
  mv "$work/nsis.exe.part" "$work/nsis.exe"
}
make_kit zstd & make_kit gzip & make_xz & make_nsis &
status=0
for _ in 1 2 3 4; do wait -n || status=$?; done
((status == 0)) || { echo "nsis_install: making the installers failed" >&2; exit 1; }
# xz was given the tar the kit holds.
[ "$(zstd -dc "$work/kit-zstd/data.dat" | sha256sum)" = "$(cat "$work/tar.sha256")" ] ||
  { echo "nsis_install: xz was given another tar than the kit holds" >&2; exit 1; }
((rounds > 0)) || { echo "nsis_install: made the product, the kits and the NSIS installer in $work"; exit 0; }
build
for kit in zstd gzip; do cp "$bin/setup.exe" "$bin/src/unpacker/setup.dat" "$work/kit-$kit/"; done

results=$work/results
rm -rf "$results" "$work/out"
mkdir -p "$results"
session='
set -euo pipefail
bin=$1 work=$2 rounds=$3 results=$4
dos() { "$WINE64" winepath -w "$1" 2>/dev/null | tr -d "\r"; }
out=$(dos "$work/out")
# The installer is read into the page cache first, as a warm medium would be; the target is fresh.
fresh() { rm -rf "$work/out"; cat "$1" >/dev/null; sync; }
kit() { # ROUND zstd|gzip
  fresh "$work/kit-$2/data.dat"
  local kit
  kit=$(dos "$work/kit-$2")
  "$WINE64" "$bin/bench/unpack_timer.exe" "$(dos "$results")\\$2.$1" window \
    "$kit\\setup.dat" x -y "$kit\\data.dat" "$out\\" </dev/null >/dev/null 2>&1
}
nsis() { # ROUND
  fresh "$work/nsis.exe"
  "$WINE64" "$bin/bench/unpack_timer.exe" "$(dos "$results")\\nsis.$1" exit \
    "$(dos "$work/nsis.exe")" /S "/D=$out" </dev/null >/dev/null 2>&1
}
for round in $(seq "$rounds"); do
  case $((round % 3)) in
    1) kit "$round" zstd; nsis "$round"; kit "$round" gzip ;;
    2) nsis "$round"; kit "$round" gzip; kit "$round" zstd ;;
    0) kit "$round" gzip; kit "$round" zstd; nsis "$round" ;;
  esac
done
rm -rf "$work/out"
'
tests/e2e/with-wine.sh bash -c "$session" session "$bin" "$work" "$rounds" "$results"

python3 - "$results" "$rounds" "$work" <<'PY'
import os, statistics, sys
results, rounds, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
size = os.path.getsize
files = sum(len(f) for _, _, f in os.walk(f"{work}/product"))
total = sum(size(os.path.join(d, n)) for d, _, f in os.walk(f"{work}/product") for n in f)
seconds = lambda p: open(p).read().strip()
kit = {k: sum(size(f"{work}/kit-{k}/{n}") for n in ("setup.exe", "setup.dat", "data.dat")) for k in ("zstd", "gzip")}
data = {k: size(f"{work}/kit-{k}/data.dat") for k in ("zstd", "gzip")}
xz, nsis = int(open(f"{work}/xz.size").read()), size(f"{work}/nsis.exe")
MB = 2**20
print(f"product: {files:,} files, {total / MB:.1f} MB")
print(f"data.dat zstd -19 --long=27 {data['zstd'] / MB:.1f} MB (made in {seconds(f'{work}/kit-zstd/seconds')} s), "
      f"gzip -9 {data['gzip'] / MB:.1f} MB ({seconds(f'{work}/kit-gzip/seconds')} s), "
      f"xz -9 of the same tar {xz / MB:.1f} MB ({seconds(f'{work}/xz.seconds')} s)")
print(f"  zstd/xz {data['zstd'] / xz:.3f} (goal <= 1.05)   zstd/gzip {data['zstd'] / data['gzip']:.2f}")
print(f"installer: kit (setup.exe, setup.dat, data.dat) {kit['zstd'] / MB:.1f} MB, gzip kit {kit['gzip'] / MB:.1f} MB, "
      f"NSIS {nsis / MB:.1f} MB (made in {seconds(f'{work}/nsis.seconds')} s); kit/NSIS {kit['zstd'] / nsis:.3f}")
def runs(what):
    rows = [open(f"{results}/{what}.{r}").read().split() for r in range(1, rounds + 1)]
    return [float(r[0]) for r in rows], [int(r[1]) for r in rows], [int(r[2]) for r in rows]
times = {}
for what, title in (("zstd", "kit, zstd"), ("gzip", "kit, gzip"), ("nsis", "NSIS /S")):
    t, peak, codes = runs(what)
    times[what] = statistics.median(t)
    shown = f"{max(peak) / MB:.1f} MB" if max(peak) else "not reported by Wine"
    print(f"  {title:10} {times[what]:6.2f} s  (runs {' '.join(f'{x:.2f}' for x in t)}; exit codes {set(codes)}; "
          f"peak working set {shown})")
print(f"whole install, median of {rounds}: kit/NSIS {times['zstd'] / times['nsis']:.2f} (goal < 1)   "
      f"zstd/gzip kit {times['zstd'] / times['gzip']:.2f} (goal <= 1)")
PY
