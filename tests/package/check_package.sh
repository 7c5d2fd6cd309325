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
for f in ./usr/bin/ru40517 ./usr/bin/ru40517-cli ./usr/bin/ru40517-echo ./usr/lib/ru40517/ru40517-sheet.so ./usr/lib/ru40517/ru40517-net.so ./usr/lib/ru40517/ru40517-devices.so ./usr/share/applications/ru40517.desktop \
         ./usr/share/icons/hicolor/scalable/apps/ru40517.svg ./usr/share/man/man1/ru40517-cli.1.gz \
         ./usr/share/man/man1/ru40517.1.gz ./usr/share/man/man1/ru40517-echo.1.gz \
         ./usr/share/doc/ru40517/copyright ./usr/share/doc/ru40517/changelog.gz \
         ./usr/share/lintian/overrides/ru40517 ./usr/share/metainfo/com.zorvik.ru40517.metainfo.xml; do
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
# Icons in the usual sizes, rendered from the SVG, each of its size.
for n in 16 22 24 32 48 64 128 256; do
  png="$out/root/usr/share/icons/hicolor/${n}x${n}/apps/ru40517.png"
  [ -f "$png" ] || { echo "missing the ${n}x${n} icon"; exit 1; }
  [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "the ${n}x${n} icon is no PNG"; exit 1; }
  size=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
  [ "$size" = "${n}x${n}" ] || { echo "the ${n}x${n} icon is $size"; exit 1; }
done
# What the package says about itself: a maintainer one can write to, a
# description beyond its summary.
echo "$info" | grep '^ Maintainer:' | grep -q '@localhost' && { echo "maintainer at localhost"; exit 1; }
[ "$(echo "$info" | sed -n '/^ Description:/,$p' | sed -n '2,$p' | grep -c '^  ')" -ge 5 ] || { echo "no extended description"; exit 1; }
gzip -dc "$out/root/usr/share/doc/ru40517/changelog.gz" | head -n1 | grep -q "^ru40517 ($(echo "$info" | sed -n 's/^ Version: //p')) " \
  || { echo "the changelog does not start with the package's version"; exit 1; }
# The compiled-in folders are the package's: nothing of the build's install
# prefix, and the installed programs find their shipped files relative to
# themselves, wherever the package is unpacked.
for b in ru40517 ru40517-cli; do
  if grep -a -q '/usr/local' "$out/root/usr/bin/$b"; then
    echo "$b carries a /usr/local path"; exit 1
  fi
done
home="$out/home"
mkdir -p "$home"
mkdir "$out/Bad"
printf '<Serial_to_DeviceNet><DeviceNet_IN><row Address="x" Add_DeviceNet_Hi="1" Add_DeviceNet_Lo="2" Mnemonic="m"/></DeviceNet_IN><DeviceNet_OUT/></Serial_to_DeviceNet>' > "$out/Bad/sdo.xml"
english=$(HOME="$home" XDG_DATA_HOME="$home/data" RU40517_LANGUAGE=English "$out/root/usr/bin/ru40517-cli" check "$out/Bad" 2>&1 || true)
german=$(HOME="$home" XDG_DATA_HOME="$home/data" RU40517_LANGUAGE=Deutsch "$out/root/usr/bin/ru40517-cli" check "$out/Bad" 2>&1 || true)
[ -n "$english" ] && [ "$english" != "$german" ] || { echo "the installed cli does not find its shipped languages: $german"; exit 1; }
# The installed configurator keeps its data in the per-user folder, never
# beside itself, even where its own folder can be written (as root in /usr/bin).
before=$(ls -A "$out/root/usr/bin")
HOME="$home" XDG_DATA_HOME="$home/data" QT_QPA_PLATFORM=offscreen "$out/root/usr/bin/ru40517" >"$out/gui.log" 2>&1 &
gui=$!
n=0
while [ ! -d "$home/data/ru40517/PROJECTS" ] && [ $n -lt 300 ]; do sleep 0.1; n=$((n + 1)); done
kill "$gui" 2>/dev/null || true
wait "$gui" 2>/dev/null || true
[ -d "$home/data/ru40517/PROJECTS" ] || { echo "the installed configurator made no per-user data folder"; cat "$out/gui.log"; exit 1; }
[ "$(ls -A "$out/root/usr/bin")" = "$before" ] || { echo "the installed configurator keeps data beside itself: $(ls -A "$out/root/usr/bin")"; exit 1; }
[ "$("$out/root/usr/bin/ru40517-cli" --version)" = "2.003" ] || { echo "cli does not run"; exit 1; }
# The echo program is linked statically, without Qt: no loader, no plugin.
readelf -d "$out/root/usr/bin/ru40517-echo" | grep -q NEEDED && { echo "the echo program needs shared libraries"; exit 1; }
readelf -l "$out/root/usr/bin/ru40517-echo" | grep -q 'program interpreter' && { echo "the echo program has an interpreter"; exit 1; }
"$out/root/usr/bin/ru40517-echo" --help 2>/dev/null && { echo "the echo program takes an option"; exit 1; }
[ $? -eq 2 ] || { echo "the echo program does not refuse an option as wrong usage"; exit 1; }
# When setcap fails, the post-install step says so and still succeeds.
mkdir "$out/failing"
printf '#!/bin/sh\necho "setcap: Operation not supported" >&2\nexit 1\n' > "$out/failing/setcap"
chmod +x "$out/failing/setcap"
PATH="$out/failing:$PATH" sh "$post" configure 2>"$out/postinst.err" || { echo "postinst fails when setcap fails"; exit 1; }
grep -q 'ru40517-echo did not get the capability CAP_NET_RAW' "$out/postinst.err" \
  || { echo "postinst is silent when setcap fails"; cat "$out/postinst.err"; exit 1; }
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
# What a distribution's tools say, where they are installed (scripts/setup
# installs them): lintian without an error or a warning that is not
# overridden with its reason, valid AppStream metainfo, a valid desktop entry.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$out/lintian.txt" 2>&1 \
    || { echo "lintian:"; cat "$out/lintian.txt"; exit 1; }
  grep -E '^[EW]: ' "$out/lintian.txt" && { echo "lintian reports the above"; exit 1; }
fi
if command -v appstreamcli >/dev/null; then
  # Offline: the screenshots' server is not asked.
  appstreamcli validate --no-net --pedantic "$out/root/usr/share/metainfo/com.zorvik.ru40517.metainfo.xml" >"$out/appstream.txt" 2>&1 \
    || { echo "appstreamcli:"; cat "$out/appstream.txt"; exit 1; }
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$out/root/usr/share/applications/ru40517.desktop" || { echo "desktop entry not valid"; exit 1; }
fi
echo "package ok: $(basename "$deb")"
