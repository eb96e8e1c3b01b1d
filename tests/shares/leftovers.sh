#!/usr/bin/env bash
# Checks that the share tests leave nothing behind: no mount, loop device
# or process that refers to the run's scratch folder.
#   leftovers.sh before|after SCRATCH
# "before" clears what an earlier, killed run may have left (and says so);
# "after" fails when anything is left, and then clears it too, so that one
# broken run does not break the next.
set -uo pipefail
phase="$1"
scratch="$(realpath -m "$2")"

mounts() {
  # Field 5 is the mount point, with blanks escaped as \040.
  awk -v root="$scratch" '{
      point = $5; gsub(/\\040/, " ", point)
      if (point == root || index(point, root "/") == 1) print point
    }' /proc/self/mountinfo | sort -r
}

loop_devices() {
  command -v losetup >/dev/null || return 0
  losetup --list --noheadings --output NAME,BACK-FILE 2>/dev/null |
    awk -v root="$scratch" 'index($2, root "/") == 1 { print $1 }'
}

processes() {
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
    if { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null |
        grep -qF "$scratch/"; then
      echo "$pid"
    fi
  done
}

report() {
  local found=0 item
  for item in $(processes); do
    echo "left over: process $item: $({ tr '\0' ' ' <"/proc/$item/cmdline"; } 2>/dev/null)"
    found=1
  done
  while read -r item; do
    [[ -n $item ]] && { echo "left over: mount $item"; found=1; }
  done < <(mounts)
  for item in $(loop_devices); do
    echo "left over: loop device $item"
    found=1
  done
  if [[ -d $scratch ]] && [[ -n "$(ls -A "$scratch")" ]]; then
    echo "left over: files in $scratch: $(ls -A "$scratch" | tr '\n' ' ')"
    found=1
  fi
  return $found
}

clear_all() {
  local item
  for item in $(processes); do kill -KILL "$item" 2>/dev/null; done
  sleep 0.5
  # -i: no unmount helper (umount.davfs would wait for its daemon).
  while read -r item; do
    [[ -n $item ]] && umount -i -l "$item" 2>/dev/null
  done < <(mounts)
  for item in $(loop_devices); do losetup --detach "$item" 2>/dev/null; done
  # Only once nothing is mounted below it can the folder go.
  if [[ -z "$(mounts)" ]]; then rm -rf "$scratch"; fi
}

case "$phase" in
  before)
    if ! report; then
      echo "cleared what an earlier run left behind"
      clear_all
    fi
    mkdir -p "$scratch"
    ;;
  after)
    if report; then
      echo "nothing left behind below $scratch"
      rmdir "$scratch" 2>/dev/null
      exit 0
    fi
    clear_all
    exit 1
    ;;
  *)
    echo "usage: $0 before|after SCRATCH" >&2
    exit 2
    ;;
esac
