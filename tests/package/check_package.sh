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
for f in ./usr/bin/ru40517 ./usr/bin/ru40517-cli ./usr/bin/ru40517-echo ./usr/lib/ru40517/ru40517-sheet.so ./usr/share/applications/ru40517.desktop \
         ./usr/share/icons/hicolor/scalable/apps/ru40517.svg ./usr/share/man/man1/ru40517-cli.1.gz; do
  echo "$contents" | grep -q " $f\$" || { echo "missing $f"; exit 1; }
done
info=$(dpkg-deb -I "$deb")
echo "$info" | grep -q '^ Package: ru40517$' || { echo "bad package name"; exit 1; }
echo "$info" | grep -q 'libqt6widgets6' || { echo "no Qt dependency recorded"; exit 1; }
# Qt's own texts (message-box buttons, dialogs, key names) in the chosen language.
echo "$info" | grep '^ Depends:' | grep -q 'qt6-translations-l10n' || { echo "Qt's translations are not a dependency"; exit 1; }
# Windows updater programs run under Wine: recommended, not required.
echo "$info" | grep -q '^ Recommends: .*wine' || { echo "Wine not recommended"; exit 1; }
echo "$info" | grep '^ Depends:' | grep -q 'wine' && { echo "Wine must not be a hard dependency"; exit 1; }
dpkg-deb -e "$deb" "$out/control"
# The capability goes to the echo program alone: Qt in the configurator
# loads plugins that QT_PLUGIN_PATH names, so any user's code would run
# with it.
post="$out/control/postinst"
grep -q 'setcap cap_net_raw+ep /usr/bin/ru40517-echo ' "$post" || { echo "postinst does not give the echo program its capability"; exit 1; }
grep 'setcap cap_' "$post" | grep -v 'cap_net_raw+ep /usr/bin/ru40517-echo ' && { echo "postinst gives another program a capability"; exit 1; }
grep -q 'setcap -r /usr/bin/ru40517 ' "$post" || { echo "postinst does not take an earlier capability from the configurator"; exit 1; }
# The installed binaries run.
dpkg-deb -x "$deb" "$out/root"
[ "$("$out/root/usr/bin/ru40517-cli" --version)" = "2.003" ] || { echo "cli does not run"; exit 1; }
# The echo program is linked statically, without Qt: no loader, no plugin.
readelf -d "$out/root/usr/bin/ru40517-echo" | grep -q NEEDED && { echo "the echo program needs shared libraries"; exit 1; }
readelf -l "$out/root/usr/bin/ru40517-echo" | grep -q 'program interpreter' && { echo "the echo program has an interpreter"; exit 1; }
"$out/root/usr/bin/ru40517-echo" --help 2>/dev/null && { echo "the echo program takes an option"; exit 1; }
[ $? -eq 2 ] || { echo "the echo program does not refuse an option as wrong usage"; exit 1; }
# Where this runs as root with setcap at hand: the post-install step run on
# the unpacked programs gives the capability to the echo program only.
if [ "$(id -u)" = 0 ] && command -v setcap >/dev/null && command -v getcap >/dev/null; then
  sed "s|/usr/bin/|$out/root/usr/bin/|g" "$post" > "$out/postinst-staged"
  sh "$out/postinst-staged" configure
  getcap "$out/root/usr/bin/ru40517-echo" | grep -q 'cap_net_raw[=+]ep' || { echo "the echo program got no capability"; exit 1; }
  [ -z "$(getcap "$out/root/usr/bin/ru40517")" ] || { echo "the configurator carries a capability"; exit 1; }
  [ -z "$(getcap "$out/root/usr/bin/ru40517-cli")" ] || { echo "the command line carries a capability"; exit 1; }
  # With the capability, the plugin path changes nothing for the echo program.
  QT_PLUGIN_PATH="$out" LD_PRELOAD="$out/none.so" "$out/root/usr/bin/ru40517-echo" 127.0.0.1 1 1000 | grep -q '^reply 24$' \
    || { echo "the echo program with its capability does not answer"; exit 1; }
fi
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
