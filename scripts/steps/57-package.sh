#!/usr/bin/env bash
# The install and the .deb: a release build of plcburn and plcsim, packed by
# CPack, installed by dpkg into an empty root; the installed plcburn must run,
# and the files the install promises must be there. The station example's unit
# is checked by systemd-analyze where the machine has it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${PLCBURN_PACKAGE_DIR:-build/package}
jobs=${PLCBURN_JOBS:-$(nproc)}

# A package keeps its udev rule where packages do (/usr/lib/udev/rules.d);
# /etc/udev/rules.d, the default of a plain `cmake --install`, is the admin's.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLCBURN_TESTS=OFF \
  -DPLCBURN_UDEV_RULES_DIR:STRING=lib/udev/rules.d >/dev/null
cmake --build "$build" -j"$jobs" --target plcburn plcsim
rm -f "$build"/plcburn_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/plcburn_*.deb)
echo "$deb: $(dpkg-deb --field "$deb" Version Architecture Depends | tr '\n' ' ')"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# An empty dpkg database: the root holds nothing but what the package brings,
# so its dependencies (the C and C++ runtime) are known to be missing there.
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends --log=/dev/null -i "$deb" \
  >"$root/dpkg.out" 2>&1 || { cat "$root/dpkg.out"; fail "dpkg -i"; }
listed=$(dpkg --root="$root" --listfiles plcburn)

for file in /usr/bin/plcburn /usr/bin/plcsim \
            /usr/share/man/man1/plcburn.1 /usr/share/man/man1/plcsim.1 \
            /usr/share/bash-completion/completions/plcburn /usr/share/bash-completion/completions/plcsim \
            /usr/share/doc/plcburn/examples/station/plcburn-station@.service \
            /usr/share/doc/plcburn/examples/station/61-plcburn-station.rules; do
  grep -qxF "$file" <<<"$listed" || fail "the package does not install $file"
  [ -f "$root$file" ] || fail "$file is not in the installed root"
done
grep -qxF "/usr/lib/udev/rules.d/60-plcburn.rules" <<<"$listed" ||
  fail "the package does not install the udev rule 60-plcburn.rules"

"$root/usr/bin/plcburn" --version
"$root/usr/bin/plcburn" --help | grep -q -- "--image FILE" || fail "the installed plcburn --help"
"$root/usr/bin/plcsim" --help >/dev/null
bash -n "$root/usr/share/bash-completion/completions/plcburn"

if command -v systemd-analyze >/dev/null; then
  # The unit as installed, its ExecStart pointed at the installed plcburn.
  units=$(mktemp -d)
  sed "s|/usr/bin/plcburn|$root/usr/bin/plcburn|" \
    "$root/usr/share/doc/plcburn/examples/station/plcburn-station@.service" \
    >"$units/plcburn-station@.service"
  systemd-analyze verify "$units/plcburn-station@.service" || fail "systemd-analyze verify"
  rm -rf "$units"
  echo "plcburn-station@.service: systemd-analyze verify passed"
else
  echo "systemd-analyze is not on this machine: the station unit is not checked"
fi
echo "package installed and run from $deb"
