#!/usr/bin/env bash
# Runs the end-to-end tests of the product itself, build/win32 (the PE32 setup.exe and unpacker),
# under 32-bit Wine in a Debian 12 VM that QEMU runs:
#   tests/pe32-vm/run.sh [CTEST_ARGS...]   every end-to-end test, or those CTEST_ARGS pick
#                                          (-R NAME: those whose names match)
#   tests/pe32-vm/run.sh --image           only makes sure the VM image is ready
#
# This machine's kernel cannot run 32-bit code; the VM's can. The VM image (image.sh, with a 32-bit
# Wine prefix made by tests/e2e/wine-prefix.sh) is built once and cached in $SETUP_PE32_VM_CACHE
# (default /var/cache/setup-pe32-vm) under the hash of its recipe; an image of another recipe, one
# not marked complete, or one that does not boot is built again. Each run boots it with snapshot=on
# (the image never changes), shares the repository at its own path and a job folder for results,
# and prints ctest's output. Exit status: ctest's, or 1 when the VM could not run the tests.
#
# KVM is used when /dev/kvm is writable and the guest, booted with it, prints on its console within
# a few seconds; a KVM that does not answer (some machines have one QEMU accepts but that never runs
# the guest) is left for emulation (TCG). SETUP_PE32_VM_KVM=off never tries KVM; =hang pretends that
# /dev/kvm is there and hangs (a guest whose CPU never starts), to try that path on any machine.
#
# Time limits follow the machine: the boot's from the load per core, the job's from that and from
# how long the boot took, against a boot of about 30 s on an idle 2-core machine under emulation.
# A boot or job out of time shows the last lines of the guest's console and of its job's log; the
# first boot of a new image that only ran out of time keeps the system (minutes to build) and
# boots it again.
set -euo pipefail

image_only=0
if [ "${1:-}" = --image ]; then
  image_only=1
  shift
fi

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${SETUP_PE32_VM_CACHE:-/var/cache/setup-pe32-vm}
kvm_mode=${SETUP_PE32_VM_KVM:-auto}

fail() { echo "pe32-vm: $*" >&2; exit 1; }
say() { echo "pe32-vm: $*" >&2; }

case $kvm_mode in auto | off | hang) ;; *) fail "SETUP_PE32_VM_KVM is auto, off or hang, not '$kvm_mode'" ;; esac

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

"$root/scripts/install-packages.sh" --no-install-recommends qemu-system-x86 mmdebstrap e2fsprogs \
  || fail "could not install qemu-system-x86, mmdebstrap, e2fsprogs"

if ((!image_only)) && [ ! -f "$root/build/win32/tests/e2e/e2e_tests.exe" ]; then
  fail "build/win32 has no e2e_tests.exe: run scripts/build.sh first"
fi

qemu='' tail_pid='' job='' scratch=()
stop_qemu() {
  [ -z "$qemu" ] || { kill "$qemu" 2>/dev/null || true; wait "$qemu" 2>/dev/null || true; }
  [ -z "$tail_pid" ] || wait "$tail_pid" 2>/dev/null || true
  qemu='' tail_pid=''
}
cleanup() {
  stop_qemu
  [ -z "$job" ] || rm -rf "$job"
  ((${#scratch[@]} == 0)) || rm -f "${scratch[@]}"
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
key=$(cat "$here/image.sh" "$root/tests/e2e/wine-prefix.sh" | sha256sum | cut -c1-16)
image=$cache/$key

# KVM: unknown until a boot shows it runs the guest (alive) or does not (dead); none without it.
# A KVM seen dead is remembered until the machine starts again: a later run does not probe it.
kvm=none
kvm_dead_mark=$cache/kvm-dead
boot_id=$(cat /proc/sys/kernel/random/boot_id 2>/dev/null || true)
if [ "$kvm_mode" = hang ] || { [ "$kvm_mode" = auto ] && [ -w /dev/kvm ]; }; then
  kvm=unknown
  if [ "$kvm_mode" = auto ] && [ -n "$boot_id" ] && [ "$(cat "$kvm_dead_mark" 2>/dev/null)" = "$boot_id" ]; then
    kvm=dead
    say "KVM did not run the guest before, since this machine started: the VM is emulated (TCG)"
  fi
elif [ "$kvm_mode" = auto ]; then
  say "no writable /dev/kvm: the VM is emulated (TCG)"
fi
kvm_is_dead() {
  kvm=dead
  [ "$kvm_mode" != auto ] || [ -z "$boot_id" ] || echo "$boot_id" >"$kvm_dead_mark"
}

# The load per core (at least 1), and SECONDS scaled by FACTOR.
load_factor() { LC_ALL=C awk -v n="$(nproc)" '{ f = $1 / n; printf "%.1f", (f < 1 ? 1 : f) }' /proc/loadavg; }
scale() { LC_ALL=C awk -v s="$1" -v f="$2" 'BEGIN { printf "%d", s * f + 0.5 }'; }
last_lines() { # FILE...: the last lines of each that is not empty, to show where a VM stood
  local file
  for file; do
    [ -s "$file" ] || continue
    echo "--- the last lines of $(basename "$file"):"
    tail -n 25 "$file"
  done >&2
}

# Boots the image and runs job.sh (from this folder) in it with MODE; the job folder holds what the
# guest hands back. Extra arguments go to the guest's ctest. Sets `outcome`: finished (the job ended,
# its status is in the job folder), timeout (the boot or the job ran out of time), no-boot (the VM
# ended before its job started: the image is broken) or cut (the VM ended during its job).
outcome=
boot() { # writable(0|1) jobdir mode [ctest args...]
  local writable=$1 job=$2 mode=$3; shift 3
  cp "$here/job.sh" "$job/job.sh"
  {
    printf 'MODE=%q\nREPO=%q\n' "$mode" "$root"
    printf 'CTEST_ARGS=(%s)\n' "$( (($#)) && printf '%q ' "$@")"
  } >"$job/job.env"
  local drive="file=$image/root.img,format=raw,if=virtio" scratch_drive=()
  ((writable)) || drive+=",snapshot=on"
  if ((!writable)); then
    # Each Wine session's disk (its prefix and what its tests make), since the image's disk has about
    # a gigabyte free: empty file systems, sparse on the host. /dev/vdb is the second session's,
    # /dev/vdc the first's.
    local session disk
    for session in 2 1; do
      disk=$cache/scratch-$$-$session.img
      scratch+=("$disk")
      rm -f "$disk"
      { truncate -s 8G "$disk" && PATH=/usr/sbin:/sbin:$PATH mkfs.ext4 -q -F -L "pe32-scratch-$session" "$disk"; } \
        || fail "cannot make the VM's scratch disks in $cache"
      scratch_drive+=(-drive "file=$disk,format=raw,if=virtio")
    done
  fi
  while :; do
    rm -f "$job/console.log" "$job/booted" "$job/status" "$job/job.log"
    : >"$job/ctest.log"
    local accel=(-accel tcg,thread=multi) name=TCG
    if [ "$kvm" != none ] && [ "$kvm" != dead ]; then
      accel=(-accel kvm -cpu host) name=KVM
      [ "$kvm_mode" != hang ] || accel=(-accel tcg,thread=multi -S)
    fi
    local factor probe boot_limit
    factor=$(load_factor)
    # A KVM that runs the guest prints within a second or two even on a busy machine.
    probe=$(scale 5 "$factor")
    ((probe <= 20)) || probe=20
    boot_limit=$(scale 120 "$factor")
    # snapshot=on keeps the changes in a temporary file in TMPDIR: near the cache, not in a small
    # /tmp. The kernel is not quiet: its console is where a boot that stops shows how far it came.
    TMPDIR=$cache qemu-system-x86_64 "${accel[@]}" -m 3G -smp 2 \
      -display none -monitor none -serial "file:$job/console.log" -no-reboot \
      -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
      -append "console=ttyS0 root=/dev/vda rw init=/sbin/pe32-init panic=-1" \
      -drive "$drive" "${scratch_drive[@]}" \
      -virtfs "local,path=$job,mount_tag=job,security_model=none" \
      -virtfs "local,path=$root,mount_tag=repo,security_model=none" </dev/null &
    qemu=$!
    # What the guest's ctest writes, as it writes it.
    tail -n +1 -f --pid="$qemu" "$job/ctest.log" &
    tail_pid=$!
    local started=$SECONDS booted=0 idle_limit=0 waited
    outcome=
    while kill -0 "$qemu" 2>/dev/null; do
      sleep 1
      waited=$((SECONDS - started))
      if [ "$kvm" = unknown ]; then
        if [ -s "$job/console.log" ]; then
          kvm=alive
          say "KVM runs the guest"
        elif ((waited >= probe)); then
          say "KVM did not answer: the guest printed nothing in $probe s; the VM is emulated (TCG)"
          kvm_is_dead
          outcome=retry
          break
        fi
      fi
      if ((!booted)); then
        if [ -f "$job/booted" ]; then
          booted=$waited
          # The job's limit: for the slower of the load and this boot against an idle one.
          factor=$(LC_ALL=C awk -v f="$factor" -v b="$booted" 'BEGIN { b /= 30; printf "%.1f", (b > f ? b : f) }')
          idle_limit=$(scale 900 "$factor")
          ((idle_limit >= 900)) || fail "no time limit for the $mode job (factor '$factor')"
          say "booted with $name in $booted s; the $mode job may stay $idle_limit s without a sign of progress"
        elif ((waited >= boot_limit)); then
          say "the VM did not start its job within $boot_limit s (with $name, load per core $factor)"
          outcome=timeout
          break
        fi
      else
        local newest
        newest=$(stat -c %Y "$job/console.log" "$job/ctest.log" "$job/job.log" 2>/dev/null | sort -n | tail -n1) || true
        if (($(date +%s) - ${newest:-0} >= idle_limit)); then
          say "the $mode job in the VM showed no progress for $idle_limit s"
          outcome=timeout
          break
        fi
      fi
    done
    stop_qemu
    if [ -z "$outcome" ] && [ "$kvm" = unknown ] && [ ! -s "$job/console.log" ]; then
      # QEMU itself refused KVM.
      say "QEMU could not use KVM; the VM is emulated (TCG)"
      kvm_is_dead
      outcome=retry
    fi
    [ "$outcome" = retry ] || break
  done
  if [ -z "$outcome" ]; then
    if [ -f "$job/status" ]; then
      outcome=finished
    elif [ -f "$job/booted" ]; then
      outcome="cut"
    else
      outcome=no-boot
    fi
  fi
  [ "$outcome" = finished ] || last_lines "$job/console.log" "$job/job.log"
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
  # A boot that ran out of time, or a job that ended without a prefix (a Wine session that failed
  # to start on a loaded machine), says nothing against the system: it is kept and booted again (a
  # half-made prefix is made anew). A VM that did not boot or stopped mid-job has a broken image.
  local attempt
  for attempt in 1 2; do
    say "making the 32-bit Wine prefix in the image"
    job=$(mktemp -d)
    started=$SECONDS
    boot 1 "$job" prepare
    if [ "$outcome" = finished ] && [ -f "$job/prepared" ]; then
      rm -rf "$job"
      job=
      date -u +%FT%TZ >"$image/ready"
      say "prefix made in $((SECONDS - started)) s; image ready"
      return
    fi
    # A job that ended without its mark says why in its log.
    [ "$outcome" != finished ] || last_lines "$job/job.log"
    rm -rf "$job"
    job=
    [ "$outcome" = timeout ] || [ "$outcome" = finished ] || break
    ((attempt == 2)) || say "keeping the system image; booting it again"
  done
  case $outcome in
    timeout) fail "the new image did not make its Wine prefix in time; its system is kept for the next run" ;;
    finished) fail "the new image did not make its Wine prefix (see its log above); its system is kept for the next run" ;;
  esac
  rm -rf "$image"
  fail "the new image did not make its Wine prefix ($outcome)"
}

[ -f "$image/ready" ] || build_image
if ((image_only)); then exit 0; fi
[ "$(free_mb "$cache")" -ge 1500 ] \
  || fail "the VM's temporary disk needs 1.5 GB free in $cache; it has $(free_mb "$cache") MB"

started=
run_tests() {
  job=$(mktemp -d)
  started=$SECONDS
  boot 0 "$job" test "$@"
}

run_tests "$@"
case $outcome in
  no-boot)
    # A cached image that does not boot is broken: built again, once.
    say "the cached image did not boot; building it again"
    rm -rf "$job" "$image"
    build_image
    run_tests "$@"
    ;;
  timeout)
    if [ ! -f "$job/booted" ]; then
      say "booting the VM again"
      rm -rf "$job"
      run_tests "$@"
    fi
    ;;
esac
case $outcome in
  finished) ;;
  timeout) fail "the VM ran out of time (where it stood: above)" ;;
  no-boot) fail "the VM did not boot" ;;
  *) fail "the tests in the VM did not finish" ;;
esac
booted=$(cat "$job/booted")
say "VM run: $((SECONDS - started)) s in all, of which tests $(($(date +%s) - booted)) s after boot"
if [ -d "$job/artifacts" ]; then
  mkdir -p "$root/build/win32/artifacts"
  cp -r "$job/artifacts/." "$root/build/win32/artifacts/"
fi
if [ -s "$job/job.log" ]; then
  sed 's/^/pe32-vm guest: /' "$job/job.log" >&2
fi
status=$(cat "$job/status")
exit "$status"
