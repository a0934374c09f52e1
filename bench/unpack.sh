#!/usr/bin/env bash
# The reference unpacker under Wine, x86_64, started as setup.exe starts it: in its own window.
# Prints; checks nothing.
#
# Two products, made once: 5,000 files of 315 MB (half random, half text, so the archive is about
# 60% of it) in 50 folders, and 20,000 tiny files in 200 folders, each with two kits: zstd (what
# make-kit.sh makes) and gzip (make-kit.sh --gzip). Each round unpacks each kit's data.dat into a
# fresh folder (timed from the start until its window shows the result), runs the floor program that writes
# the same files with the same names and sizes without any archive (timed to its end, also in its
# own console), and GNU tar natively on both archives. Medians of ROUNDS rounds (default 3), the
# ratios (goals: unpacker/floor <= 1.3 for both, zstd/gzip <= 1), and the peak working set of the
# unpacker.
#
#   bench/unpack.sh            (after scripts/build.sh; TREE=build/other to use another tree)
#   UNPACKER=path/setup.dat    times that unpacker instead of the tree's (to compare two builds)
#   UNPACKER_ENDS="Stiskněte klávesu"   for an unpacker of before its window: in a console of its
#                              own, timed until that request for a key
#   HELD=1                     the target already holds a file (an older installation's leftover)
#                              before each run of the unpacker and the floor
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${ROUNDS:-3}
tree=${TREE:-build/win64}
[ -f "$tree/CMakeCache.txt" ] || { echo "unpack: run scripts/build.sh first" >&2; exit 1; }
log=$(cmake --build "$tree" --target unpacker unpack_floor unpack_timer 2>&1) || { echo "$log" >&2; exit 1; }
bin=$(realpath "$tree")
work=$root/$tree/bench/unpack
mkdir -p "$work"

# The products and their kits, once; list.txt is what the floor program writes.
make_product() { # NAME FILES FOLDERS TOTAL-BYTES-OR-0
  local product=$work/$1/product
  [ -f "$work/$1/list.txt" ] || make_files "$@"
  [ -f "$work/$1/kit-zstd/data.dat" ] || make_kit "$1" kit-zstd
  [ -f "$work/$1/kit-gzip/data.dat" ] || make_kit "$1" kit-gzip --gzip
}
make_kit() { # NAME KIT [--gzip]
  KIT_CHECK= SETUP_EXE="$bin/setup.exe" SETUP_DAT="$bin/src/unpacker/setup.dat" \
    scripts/make-kit.sh ${3:-} "$work/$1/product" "$work/$1/$2" win64 >/dev/null
}
make_files() { # NAME FILES FOLDERS TOTAL-BYTES-OR-0
  local product=$work/$1/product
  rm -rf "$work/$1"
  python3 - "$product" "$work/$1/list.txt" "$2" "$3" "$4" <<'PY'
import os, random, sys
product, listing, files, folders, total = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:])
rng = random.Random(1)
words = "melovar instalace soubor složka data rozbal okno program verze modul".split()
if total:
    sizes = [rng.expovariate(1.0) for _ in range(files)]
    scale = total / sum(sizes)
    sizes = [int(s * scale) for s in sizes]
else:
    sizes = [rng.randint(40, 1500) for _ in range(files)]
lines = []
for folder in range(folders):
    name = f"modul-{folder:03d}"
    os.makedirs(os.path.join(product, name))
    lines.append(f"d {name}")
    for i in range(folder, files, folders):
        size = sizes[i]
        text = " ".join(rng.choice(words) for _ in range(size // 6 + 1)).encode()
        half = size * 58 // 100 if total else 0
        data = (rng.randbytes(half) + text)[:size]
        path = f"{name}/soubor-{i:05d}.dat"
        with open(os.path.join(product, path), "wb") as f:
            f.write(data)
        lines.append(f"f {size} {path}")
with open(listing, "w", encoding="utf-8") as f:
    f.write("\n".join(lines) + "\n")
PY
}
make_product large 5000 50 330301440
make_product tiny 20000 200 0
# The kits carry the unpacker as it was built then: use today's.
unpacker=${UNPACKER:-$bin/src/unpacker/setup.dat}
for name in large tiny; do for kit in kit-zstd kit-gzip; do cp "$unpacker" "$work/$name/$kit/setup.dat"; done; done

results=$work/results
rm -rf "$results" "$work/out"
mkdir -p "$results"

session='
set -euo pipefail
bin=$1 work=$2 rounds=$3 results=$4 held=$5 ends=$6
dos() { "$WINE64" winepath -w "$1" 2>/dev/null | tr -d "\r"; }
# The archive is read into the page cache first: the floor reads nothing, and this machine drops
# cold cache pages on its own, so a timing would otherwise now and then include reading the disk.
fresh() {
  rm -rf "$work/out"
  if [ "$held" = 1 ]; then mkdir "$work/out" && echo old >"$work/out/liesmich.txt"; fi
  sync
}
unpacker() { # NAME ROUND KIT
  fresh
  cat "$work/$1/$3/data.dat" >/dev/null
  local kit
  kit=$(dos "$work/$1/$3")
  "$WINE64" "$bin/bench/unpack_timer.exe" "$(dos "$results")\\$1.$3.$2" "$ends" \
    "$kit\\setup.dat" x -y "$kit\\data.dat" "$out\\" </dev/null >/dev/null 2>&1
}
floor() { # NAME ROUND
  fresh
  "$WINE64" "$bin/bench/unpack_timer.exe" "$(dos "$results")\\$1.floor.$2" exit \
    "$(dos "$bin/bench/unpack_floor.exe")" "$(dos "$work/$1/list.txt")" "$out" </dev/null >/dev/null 2>&1
}
# Which goes first turns from round to round, so that none always follows the removal of the files
# of the other product.
for round in $(seq "$rounds"); do
  for name in large tiny; do
    out=$(dos "$work/out")
    case $((round % 3)) in
      1) unpacker "$name" "$round" kit-zstd; unpacker "$name" "$round" kit-gzip; floor "$name" "$round" ;;
      2) floor "$name" "$round"; unpacker "$name" "$round" kit-zstd; unpacker "$name" "$round" kit-gzip ;;
      0) unpacker "$name" "$round" kit-gzip; floor "$name" "$round"; unpacker "$name" "$round" kit-zstd ;;
    esac
  done
done
'
tests/e2e/with-wine.sh bash -c "$session" session "$bin" "$work" "$rounds" "$results" "${HELD:-0}" \
  "${UNPACKER_ENDS:-window}"

for round in $(seq "$rounds"); do
  for name in large tiny; do
    for kit in kit-zstd:--zstd kit-gzip:-z; do
      rm -rf "$work/out"; mkdir -p "$work/out"; sync
      cat "$work/$name/${kit%%:*}/data.dat" >/dev/null
      /usr/bin/time -f "%e %M 0" -o "$results/$name.tar-${kit%%:*}.$round" \
        tar "${kit#*:}" -xf "$work/$name/${kit%%:*}/data.dat" -C "$work/out"
    done
  done
done
rm -rf "$work/out"

python3 - "$results" "$rounds" "$work" <<'PY'
import os, statistics, sys
results, rounds, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def runs(name, what):
    rows = [open(f"{results}/{name}.{what}.{r}").read().split() for r in range(1, rounds + 1)]
    return [float(r[0]) for r in rows], [int(r[1]) for r in rows], [int(r[2]) for r in rows]
for name, title in (("large", "5,000 files, 315 MB"), ("tiny", "20,000 tiny files")):
    zstd, gzip = (os.path.getsize(f"{work}/{name}/{kit}/data.dat") for kit in ("kit-zstd", "kit-gzip"))
    unpacker, peak, codes = runs(name, "kit-zstd")
    ungzip, gzipPeak, gzipCodes = runs(name, "kit-gzip")
    floor, _, _ = runs(name, "floor")
    tar, tarPeak, _ = runs(name, "tar-kit-zstd")
    targz, _, _ = runs(name, "tar-kit-gzip")
    u, g, f, t, tg = (statistics.median(x) for x in (unpacker, ungzip, floor, tar, targz))
    print(f"{title}: data.dat zstd {zstd / 2**20:.1f} MB, gzip {gzip / 2**20:.1f} MB ({zstd / gzip:.2f}); median of {rounds}:")
    print(f"  unpacker, zstd kit {u:.2f} s  (runs {' '.join(f'{x:.2f}' for x in unpacker)}; exit codes {set(codes)})")
    print(f"  unpacker, gzip kit {g:.2f} s  (runs {' '.join(f'{x:.2f}' for x in ungzip)}; exit codes {set(gzipCodes)})")
    print(f"  floor              {f:.2f} s  (runs {' '.join(f'{x:.2f}' for x in floor)})")
    print(f"  tar natively       zstd {t:.2f} s, gzip {tg:.2f} s  (runs {' '.join(f'{x:.2f}' for x in tar)}; {' '.join(f'{x:.2f}' for x in targz)})")
    print(f"  unpacker/floor {u / f:.2f} with zstd, {g / f:.2f} with gzip (goal <= 1.3)   zstd/gzip {u / g:.2f} (goal <= 1)"
          f"   unpacker/tar {u / t:.2f}")
    # Wine answers the query for another process only now and then: 0 is no answer.
    shown = lambda p: f"{max(p) / 2**20:.1f} MB" if max(p) else "not reported by Wine"
    print(f"  peak working set: unpacker {shown(peak)} (zstd), {shown(gzipPeak)} (gzip); tar {max(tarPeak) / 1024:.1f} MB (max RSS, zstd)")
PY
