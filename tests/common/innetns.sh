#!/bin/sh
# Runs a test program (with its arguments) in a network namespace of its own,
# where only loopback is up, so it may change the namespace's network
# settings and send to addresses nobody answers. Where a mount namespace is
# allowed too, /etc/resolv.conf there names one name server on loopback,
# asked once and waited for 30 s. A user namespace comes along unless run as
# root. Exits 77, which CTest reports as skipped, where no network namespace
# can be made; the program refuses to run without one.
set -u
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [ARGUMENT...]" >&2; exit 2; }
if [ "$(id -u)" = 0 ]; then ns=-n; else ns="-r -n"; fi

mount_ns=-m
# shellcheck disable=SC2086
if ! unshare $ns -m -- sh -c 'ip link set lo up' 2>/dev/null; then
  mount_ns=
  # shellcheck disable=SC2086
  if ! why=$(unshare $ns -- sh -c 'ip link set lo up' 2>&1); then
    echo "no network namespace can be made here: $why" >&2
    exit 77
  fi
fi

resolv=$(mktemp "${TMPDIR:-/tmp}/ru-netns-resolv.XXXXXX") || exit 1
trap 'rm -f "$resolv"' EXIT
printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:1\n' > "$resolv"

# shellcheck disable=SC2086
unshare $ns $mount_ns -- sh -c '
  ip link set lo up || exit 1
  if [ -n "$2" ]; then
    mount --bind "$1" /etc/resolv.conf || exit 1
    export RU_NETNS_PRIVATE_RESOLV=1
  fi
  export RU_NETNS=1
  shift 2
  exec "$@"' sh "$resolv" "$mount_ns" "$@"
