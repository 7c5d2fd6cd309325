#!/bin/sh
# Builds the .deb into a scratch folder and checks what it carries.
set -eu
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
command -v dpkg-deb >/dev/null || { echo "dpkg-deb missing"; exit 1; }
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/ru40517_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/ru40517 ./usr/bin/ru40517-cli ./usr/lib/ru40517/ru40517-sheet.so ./usr/share/applications/ru40517.desktop \
         ./usr/share/icons/hicolor/scalable/apps/ru40517.svg ./usr/share/man/man1/ru40517-cli.1.gz; do
  echo "$contents" | grep -q " $f\$" || { echo "missing $f"; exit 1; }
done
info=$(dpkg-deb -I "$deb")
echo "$info" | grep -q '^ Package: ru40517$' || { echo "bad package name"; exit 1; }
echo "$info" | grep -q 'libqt6widgets6' || { echo "no Qt dependency recorded"; exit 1; }
# Windows updater programs run under Wine: recommended, not required.
echo "$info" | grep -q '^ Recommends: .*wine' || { echo "Wine not recommended"; exit 1; }
echo "$info" | grep '^ Depends:' | grep -q 'wine' && { echo "Wine must not be a hard dependency"; exit 1; }
dpkg-deb -e "$deb" "$out/control"
grep -q 'setcap cap_net_raw+ep /usr/bin/ru40517' "$out/control/postinst" || { echo "postinst lacks setcap"; exit 1; }
# The installed binaries run.
dpkg-deb -x "$deb" "$out/root"
[ "$("$out/root/usr/bin/ru40517-cli" --version)" = "2.003" ] || { echo "cli does not run"; exit 1; }
# The command line starts without the GUI libraries; its sheet module,
# found relative to it, brings them only to `sheet`.
readelf -d "$out/root/usr/bin/ru40517-cli" | grep -q 'NEEDED.*libQt6Gui' && { echo "cli links QtGui"; exit 1; }
conf="$out/Conf"
mkdir "$conf"
printf '<Serial_to_DeviceNet><DeviceNet_IN/><DeviceNet_OUT/></Serial_to_DeviceNet>' > "$conf/sdo.xml"
"$out/root/usr/bin/ru40517-cli" sheet "$conf" -o "$out/sheet.pdf" >/dev/null || { echo "the installed cli makes no sheet"; exit 1; }
[ -s "$out/sheet.pdf" ] || { echo "the installed cli wrote an empty sheet"; exit 1; }
# The manual page reads as one and names every command.
page=$(gzip -dc "$out/root/usr/share/man/man1/ru40517-cli.1.gz")
for c in compile check diff sheet inspect; do
  echo "$page" | grep -q "^\.BI* $c" || { echo "manual page lacks $c"; exit 1; }
done
# The shipped languages, read-only for every user.
for f in Deutsch English Español Français Italiano; do
  for e in lng bmp; do
    echo "$contents" | grep -q " ./usr/share/ru40517/LANGUAGE/$f.$e\$" || { echo "missing language file $f.$e"; exit 1; }
  done
done
echo "$contents" | grep -q " ./usr/share/ru40517/LANGUAGE/DefaultFlag.bmp\$" || { echo "missing DefaultFlag.bmp"; exit 1; }
"$out/root/usr/bin/ru40517-cli" lang check "$out/root/usr/share/ru40517/LANGUAGE/"*.lng >/dev/null \
  || { echo "an installed language file is incomplete"; exit 1; }
echo "package ok: $(basename "$deb")"
