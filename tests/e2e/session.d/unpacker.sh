# Fixtures for the unpacker's end-to-end tests (unpacker_test.cpp), in every session:
#   V: a small file system (24 MB) holding two more at big\ (64 MB) and small\ (8 MB), so that the
#      room the target's own volume has differs from its drive's root (tmpfs, mounted as root; when
#      mounting is not allowed the folders are plain and the test says it skipped);
#   unpacker-links\: Unix symbolic links and a hard link, which a Windows program cannot make under
#      Wine, in a stale working folder ready to be moved into a target, and what they lead to.
unpacker_volumes=$WITH_WINE_DIR/unpacker-volumes
mkdir -p "$unpacker_volumes"
if ! mountpoint -q "$unpacker_volumes"; then
  mount -t tmpfs -o size=24m unpacker-v "$unpacker_volumes" 2>/dev/null || true
fi
for volume in big:64m small:8m; do
  mkdir -p "$unpacker_volumes/${volume%%:*}"
  if mountpoint -q "$unpacker_volumes" && ! mountpoint -q "$unpacker_volumes/${volume%%:*}"; then
    mount -t tmpfs -o "size=${volume#*:}" "unpacker-${volume%%:*}" "$unpacker_volumes/${volume%%:*}" 2>/dev/null || true
  fi
  # What an earlier session left there goes: each session starts from empty volumes.
  find "$unpacker_volumes/${volume%%:*}" -mindepth 1 -delete 2>/dev/null || true
done
map_drive v "$unpacker_volumes" hd
# Mounts left behind would outlive the build folder (rm -rf stops at them).
at_exit+=("umount -R -q $(printf %q "$unpacker_volumes") 2>/dev/null")

unpacker_links=$WITH_WINE_DIR/unpacker-links
rm -rf "$unpacker_links"  # removes links, never what they lead to
mkdir -p "$unpacker_links/outside/empty" "$unpacker_links/outside/full" "$unpacker_links/links/sub" \
  "$unpacker_links/hard/sub"
printf 'secret' >"$unpacker_links/outside/secret.txt"
printf 'keep' >"$unpacker_links/outside/full/keep.txt"
printf 'shared' >"$unpacker_links/outside/shared.txt"
chmod a-w "$unpacker_links/outside/secret.txt" "$unpacker_links/outside/shared.txt"
# links\: symbolic links to a read-only file, an empty folder and a folder with a file.
ln -s "$unpacker_links/outside/secret.txt" "$unpacker_links/links/secret.txt"
ln -s "$unpacker_links/outside/empty" "$unpacker_links/links/empty"
ln -s "$unpacker_links/outside/full" "$unpacker_links/links/sub/full"
printf 'stale' >"$unpacker_links/links/sub/left.txt"
# lock-link\: a working folder whose lock is a link to a file outside.
mkdir -p "$unpacker_links/lock-link"
printf 'locked' >"$unpacker_links/outside/locked.txt"
ln -s "$unpacker_links/outside/locked.txt" "$unpacker_links/lock-link/~rozbalovani.tmp"
# hard\: a second name of a read-only file outside, beside files of its own.
ln "$unpacker_links/outside/shared.txt" "$unpacker_links/hard/shared.txt"
printf 'stale' >"$unpacker_links/hard/sub/left.txt"
# victim\: a folder outside any target, which a link planted in a working folder leads to.
mkdir -p "$unpacker_links/victim"
printf 'secret' >"$unpacker_links/victim/secret.txt"
