#!/usr/bin/env bash
# Runs the end-to-end tests of the product itself, build/win32 (the PE32 setup.exe and unpacker),
# under 32-bit Wine in a Debian 12 VM that QEMU emulates:
#   tests/pe32-vm/run.sh [CTEST_ARGS...]   the tests chosen below, or those CTEST_ARGS pick (-R .: all)
#   tests/pe32-vm/run.sh --image           only makes sure the VM image is ready
#
# This machine's kernel cannot run 32-bit code; the VM's can. The VM image (image.sh, with a 32-bit
# Wine prefix made by tests/e2e/with-wine.sh) is built once and cached in $SETUP_PE32_VM_CACHE
# (default /var/cache/setup-pe32-vm) under the hash of its recipe; an image of another recipe, one
# not marked complete, or one that does not boot is built again. Each run boots it with snapshot=on
# (the image never changes), shares the repository at its own path and a job folder for results,
# and prints ctest's output. Exit status: ctest's, or 1 when the VM could not run the tests.
set -euo pipefail

# What runs on the PE32 unless asked otherwise: the installer's core (Unpack with blanks and letters
# of no ANSI code page, Cancel and the close box, end of logon, a failed launch), handler failures
# in the error box (a folder removed after listing, a drive without a disc), a broken layout at
# start-up, the window's geometry at 96 DPI, the sample kit with the PE32 unpacker, the names of its
# own that an archive may hold too, a file with holes as bsdtar stores it and its runs ended from
# outside. The rest (keys, mouse, focus, picture, 120 DPI, plain kits and targets) is left to the
# x86_64 run: each test takes 15 to 70 s under emulation, and all of them would take a run from
# nothing past 40 minutes.
pe32_tests='^KitsAndTargets/Unpack\..*/(BlanksInKitAndTarget|NamesOutsideTheAnsiCodePage)'
pe32_tests+='|^(CancelAndClose/Leave|LogOff/EndOfLogon|NoProgramToStart/LaunchFailure'
pe32_tests+='|ChooseAndClose/NoDisc|ReplacedInACopy/BrokenLayout|SampleKit)\.'
pe32_tests+='|^Chooser\.OpeningAFolderRemovedSinceListing|^Displays/Geometry\..*/At96Dpi'
pe32_tests+='|^Unpacker\.(EveryEntryGetsItsOwnBytesWhateverItsName|RunEndedFromOutsideLeavesNoIncompleteFile'
pe32_tests+='|AFileWithHolesFromWindowsTarComesOutWhole)$'

image_only=0
if [ "${1:-}" = --image ]; then
  image_only=1
  shift
fi
(($#)) || set -- -R "$pe32_tests"

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${SETUP_PE32_VM_CACHE:-/var/cache/setup-pe32-vm}

fail() { echo "pe32-vm: $*" >&2; exit 1; }
say() { echo "pe32-vm: $*" >&2; }

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

"$root/scripts/install-packages.sh" --no-install-recommends qemu-system-x86 mmdebstrap e2fsprogs \
  || fail "could not install qemu-system-x86, mmdebstrap, e2fsprogs"

if ((!image_only)) && [ ! -f "$root/build/win32/tests/e2e/e2e_tests.exe" ]; then
  fail "build/win32 has no e2e_tests.exe: run scripts/build.sh first"
fi

qemu= job=
cleanup() {
  [ -z "$qemu" ] || kill "$qemu" 2>/dev/null || true
  [ -z "$job" ] || rm -rf "$job"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

free_mb() { df -Pm "$1" | awk 'NR == 2 { print $4 }'; }

# One run at a time per cache: a second waits rather than building the same image twice.
"${sudo_cmd[@]}" mkdir -p "$cache"
"${sudo_cmd[@]}" chown "$(id -u):$(id -g)" "$cache"
exec 9>"$cache/lock"
flock -n 9 || { say "waiting for another run on $cache"; flock 9; }

# The recipe: the system's, and how a session makes its prefix (the rest of a session runs anew).
key=$( { cat "$here/image.sh"; sed -n '/^ready=/,/^fi$/p' "$root/tests/e2e/with-wine.sh"; } \
  | sha256sum | cut -c1-16)
image=$cache/$key

# Boots the image and runs job.sh (from this folder) in it with MODE; the job folder holds what the
# guest hands back. Extra arguments go to the guest's ctest.
boot() { # writable(0|1) jobdir timeout-seconds mode [ctest args...]
  local writable=$1 job=$2 limit=$3 mode=$4; shift 4
  cp "$here/job.sh" "$job/job.sh"
  {
    printf 'MODE=%q\nREPO=%q\n' "$mode" "$root"
    printf 'CTEST_ARGS=(%s)\n' "$(printf '%q ' "$@")"
  } >"$job/job.env"
  local drive="file=$image/root.img,format=raw,if=virtio"
  ((writable)) || drive+=",snapshot=on"
  local accel=(-accel tcg,thread=multi)
  [ -w /dev/kvm ] && accel=(-accel kvm "${accel[@]}")
  # snapshot=on keeps the changes in a temporary file in TMPDIR: near the cache, not in a small /tmp.
  TMPDIR=$cache timeout "$limit" qemu-system-x86_64 "${accel[@]}" -m 3G -smp 2 \
    -display none -monitor none -serial "file:$job/console.log" -no-reboot \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
    -append "console=ttyS0 root=/dev/vda rw init=/sbin/pe32-init panic=-1 quiet" \
    -drive "$drive" \
    -virtfs "local,path=$job,mount_tag=job,security_model=none" \
    -virtfs "local,path=$root,mount_tag=repo,security_model=none" </dev/null &
  qemu=$!
  # What the guest's ctest writes, as it writes it.
  touch "$job/ctest.log"
  tail -n +1 -f --pid="$qemu" "$job/ctest.log" &
  local status=0
  wait "$qemu" || status=$?
  qemu=
  wait
  [ "$status" -ne 124 ] || say "the VM did not finish within $limit s"
  [ -f "$job/booted" ]
}

build_image() {
  # Images of other recipes are stale: their room is needed.
  find "$cache" -mindepth 1 -maxdepth 1 -type d ! -name "$key" -exec "${sudo_cmd[@]}" rm -rf {} +
  local started
  if [ ! -f "$image/system-built" ]; then
    say "building the VM image $image (10 to 20 minutes; once per recipe)"
    "${sudo_cmd[@]}" rm -rf "$image"
    [ "$(free_mb "$cache")" -ge 6000 ] \
      || fail "building the VM image needs 6 GB free in $cache; it has $(free_mb "$cache") MB"
    started=$SECONDS
    "${sudo_cmd[@]}" "$here/image.sh" "$image" >"$cache/image.log" 2>&1 \
      || { tail -n 30 "$cache/image.log" >&2; fail "building the image failed (log: $cache/image.log)"; }
    "${sudo_cmd[@]}" chown -R "$(id -u):$(id -g)" "$image"
    touch "$image/system-built"
    say "system image built in $((SECONDS - started)) s"
  fi
  # The one writable boot: the prefix, made as every session would make it, is kept in the image.
  say "making the 32-bit Wine prefix in the image"
  job=$(mktemp -d)
  started=$SECONDS
  if ! boot 1 "$job" 900 prepare || [ ! -f "$job/prepared" ]; then
    tail -n 30 "$job/job.log" "$job/console.log" >&2 2>/dev/null || true
    rm -rf "$job" "$image"
    fail "the new image did not make its Wine prefix"
  fi
  rm -rf "$job"
  job=
  date -u +%FT%TZ >"$image/ready"
  say "prefix made in $((SECONDS - started)) s; image ready"
}

[ -f "$image/ready" ] || build_image
if ((image_only)); then exit 0; fi
[ "$(free_mb "$cache")" -ge 1500 ] \
  || fail "the VM's temporary disk needs 1.5 GB free in $cache; it has $(free_mb "$cache") MB"

run_tests() {
  job=$(mktemp -d)
  started=$SECONDS
  boot 0 "$job" 2400 test "$@"
}

if ! run_tests "$@"; then
  # A cached image that does not boot is broken: built again, once.
  say "the cached image did not boot; building it again"
  tail -n 20 "$job/console.log" >&2 || true
  rm -rf "$job" "$image"
  build_image
  run_tests "$@" || { tail -n 30 "$job/console.log" >&2; fail "the VM did not boot"; }
fi
booted=$(cat "$job/booted")
[ -f "$job/status" ] || { tail -n 30 "$job/job.log" >&2; fail "the tests in the VM did not finish"; }
say "VM run: $((SECONDS - started)) s in all, of which tests $(($(date +%s) - booted)) s after boot"
if [ -d "$job/artifacts" ]; then
  mkdir -p "$root/build/win32/artifacts"
  cp -r "$job/artifacts/." "$root/build/win32/artifacts/"
fi
if [ -s "$job/job.log" ]; then
  sed 's/^/pe32-vm guest: /' "$job/job.log" >&2
fi
exit "$(cat "$job/status")"
