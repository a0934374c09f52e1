#!/usr/bin/env bash
# Builds the VM image the PE32 runs in: tests/pe32-vm/image.sh OUT_DIR
#
# A Debian 12 amd64 system with 32-bit Wine, Xvfb, the "MS Sans Serif" fonts, a face with Japanese
# letters, a Czech locale and ctest, written to OUT_DIR as root.img (ext4), vmlinuz and initrd.img. The kernel starts
# /sbin/pe32-init, which mounts the share "job" and runs the job.sh found there (see run.sh).
# This file and tests/e2e/wine-prefix.sh, which makes the prefix, are the recipe: run.sh keys its
# cache by their hash.
# Needs root (mmdebstrap --mode=root), about 6 GB free beside OUT_DIR and the Debian mirror.
set -euo pipefail
# The system's own tools: mmdebstrap runs python3 for every package, and a python3 of a version
# manager found first on PATH costs minutes.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin

out=${1:?usage: image.sh OUT_DIR}
work=$out/rootfs
rm -rf "$work"
mkdir -p "$out"

packages=(
  linux-image-amd64 initramfs-tools kmod mount procps   # a bootable system
  wine wine64 wine32:i386                                # 32-bit Wine: the PE32 runs in it
  xvfb fonts-wine locales                                # the display, fonts and locale of the tests
  fonts-droid-fallback                                   # Japanese letters, as on the host
  cmake                                                  # ctest drives the tests as on the host
)
# The host's own Debian sources when it has them, so the image comes from the same mirror.
mirror=()
[ ! -f /etc/apt/sources.list.d/debian.sources ] || mirror=(/etc/apt/sources.list.d/debian.sources)

# Documentation, manuals and message catalogues are never read in the VM: leaving them out saves
# about a third of the image.
mmdebstrap --mode=root --variant=apt --architectures=amd64,i386 --quiet \
  --include="$(IFS=,; echo "${packages[*]}")" \
  --dpkgopt='path-exclude=/usr/share/doc/*' \
  --dpkgopt='path-exclude=/usr/share/man/*' \
  --dpkgopt='path-exclude=/usr/share/info/*' \
  --dpkgopt='path-exclude=/usr/share/locale/*' \
  --dpkgopt='path-include=/usr/share/locale/locale.alias' \
  --customize-hook='sed -i "s/^# *\(cs_CZ.UTF-8 UTF-8\)/\1/" "$1/etc/locale.gen"' \
  --customize-hook='chroot "$1" locale-gen' \
  --customize-hook='rm -rf "$1"/var/cache/apt/archives/*.deb "$1"/var/lib/apt/lists/*' \
  bookworm "$work" "${mirror[@]}"

# The guest's init: the bare mounts, the job share, the job, then power off. What a job does lives
# in the share, so changing it never rebuilds the image.
cat >"$work/sbin/pe32-init" <<'EOF'
#!/bin/sh
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
# The initramfs has mounted some of these already.
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sys /sys
mountpoint -q /dev || mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mountpoint -q /dev/pts || mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /tmp
hostname pe32-vm
modprobe 9pnet_virtio && modprobe 9p
mkdir -p /job
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 job /job; then
  date +%s >/job/booted
  /bin/bash /job/job.sh >/job/job.log 2>&1
  echo $? >/job/status
  umount /job
fi
sync
echo 1 >/proc/sys/kernel/sysrq
echo o >/proc/sysrq-trigger
sleep 60
EOF
chmod 755 "$work/sbin/pe32-init"
echo pe32-vm >"$work/etc/hostname"

cp "$(ls "$work"/boot/vmlinuz-* | tail -n1)" "$out/vmlinuz"
cp "$(ls "$work"/boot/initrd.img-* | tail -n1)" "$out/initrd.img"
# Room for the 32-bit Wine prefix (about 600 MB) and the tests' files beside the system.
size=$(($(du -sm "$work" | cut -f1) + 2048))
rm -f "$out/root.img"
mkfs.ext4 -q -L pe32-root -d "$work" "$out/root.img" "${size}M"
rm -rf "$work"
