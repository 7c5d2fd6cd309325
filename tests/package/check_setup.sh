#!/bin/sh
# scripts/setup's checks of the package sources answer the same every time:
# a command that writes much after the line looked for must not turn yes
# into no (SIGPIPE under pipefail).
set -eu
setup=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
# Stand-ins that write the answer first and then far more than a pipe holds.
seq -f '     8.0~repack-%g 500        500 http://deb.example.org/debian bookworm/main i386 Packages' 4000 > "$fake/more"
cat > "$fake/apt-cache" <<EOS
#!/bin/sh
printf '%s:\\n  Installed: (none)\\n  Candidate: %s\\n  Version table:\\n' "\$2" "\${FAKE_CANDIDATE:-8.0~repack-4}"
cat "$fake/more"
EOS
cat > "$fake/dpkg" <<EOS
#!/bin/sh
[ "\$1" = --print-foreign-architectures ] || exit 2
echo armhf; echo i386
cat "$fake/more"
EOS
chmod +x "$fake/apt-cache" "$fake/dpkg"
fails=0
n=0
while [ $n -lt 50 ]; do
  PATH="$fake:$PATH" bash "$setup" --check-candidate wine32:i386 || fails=$((fails + 1))
  PATH="$fake:$PATH" bash "$setup" --check-i386 || fails=$((fails + 1))
  n=$((n + 1))
done
[ $fails -eq 0 ] || { echo "setup's checks said no $fails times of 100 although the answer is yes"; exit 1; }
# No candidate is no, every time.
FAKE_CANDIDATE='(none)' PATH="$fake:$PATH" bash "$setup" --check-candidate wine32:i386 \
  && { echo "setup takes '(none)' for a candidate"; exit 1; }
# The real apt-cache, where there is one (slow: it loads the whole cache):
# five answers, all alike.
if command -v apt-cache >/dev/null; then
  first=no
  bash "$setup" --check-candidate bash && first=yes
  n=0
  while [ $n -lt 5 ]; do
    now=no
    bash "$setup" --check-candidate bash && now=yes
    [ "$now" = "$first" ] || { echo "apt-cache policy bash: answer $now after $first (run $n)"; exit 1; }
    n=$((n + 1))
  done
fi
echo "setup checks ok"
