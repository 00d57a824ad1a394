#!/usr/bin/env bash
# The .debs as Debian and a flashing station meet them. One CPack run
# (`cmake --workflow --preset package`: plcburn and plcsim built, no tests)
# makes plcburn, plcsim and plcburn-station; lintian checks them; dpkg installs
# them into an empty root, whose files must be the README's list and whose
# files under /etc must be conffiles; the installed programs run; the station's
# unit is verified by systemd-analyze with its installed paths, its run script
# is checked against a stand-in plcburn and runs the installed plcburn against
# plcsim behind a mocked USB device, and its udev rules are matched by
# `udevadm test` against devices that umockdev describes.
# shellcheck source=preamble.sh
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"

build=build/package
packages=(plcburn plcsim plcburn-station)
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
remove_work() { rm -rf "$work"; }
on_exit remove_work

rm -f "$build"/*.deb
CMAKE_BUILD_PARALLEL_LEVEL=$jobs cmake --workflow --preset package \
  >"$work/workflow.log" 2>&1 || { cat "$work/workflow.log"; fail "cmake --workflow --preset package"; }
debs=()
for package in "${packages[@]}"; do
  deb=$(ls "$build/${package}"_*.deb) || fail "no .deb of $package"
  debs+=("$deb")
  echo "$deb: $(dpkg-deb --field "$deb" Version Architecture Depends | tr '\n' ' ')"
done

lintian --fail-on error,warning --display-info "${debs[@]}" || fail "lintian"
echo "lintian: no error, no warning"

# An empty dpkg database: the root holds nothing but what the packages bring,
# so their dependencies (the C and C++ runtime, libusb, umockdev) are missing there.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends --log=/dev/null -i "${debs[@]}" \
  >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "dpkg -i"; }

# The README's list of the packages' files, and what dpkg says they hold.
promised=$(awk '/<!-- the packages. files:/ {list = 1; next}
                list && /^```text/ {inside = 1; next}
                inside && /^```/ {exit}
                inside && NF {print $1, $2}' README.md | sort)
[ -n "$promised" ] || fail "README.md has no list of the packages' files"
installed=$(for package in "${packages[@]}"; do
  dpkg --root="$root" --listfiles "$package" | while read -r file; do
    [ -d "$root$file" ] || echo "$package $file"
  done
done | sort)
diff <(echo "$promised") <(echo "$installed") >"$work/files.diff" ||
  { cat "$work/files.diff"; fail "the packages' files are not the README's list (<: README, >: packages)"; }
echo "the packages install the README's $(wc -l <<<"$installed") files"

for package in "${packages[@]}"; do
  conffiles=$(dpkg-query --root="$root" -W -f='${Conffiles}\n' "$package" | awk 'NF {print $1}')
  for file in $(awk -v p="$package" '$1 == p && $2 ~ /^\/etc\// {print $2}' <<<"$installed"); do
    grep -qxF "$file" <<<"$conffiles" || fail "$file of $package is not a conffile"
  done
done

"$root/usr/bin/plcburn" --version
"$root/usr/bin/plcburn" --help | grep -q -- "--image FILE" || fail "the installed plcburn --help"
"$root/usr/bin/plcsim" --help >/dev/null
for completion in "$root"/usr/share/bash-completion/completions/*; do bash -n "$completion"; done

# The station's files name each other by installed paths.
unit=$root/usr/lib/systemd/system/plcburn-station@.service
runner=$(sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$unit")
[ -x "$root$runner" ] || fail "the unit runs $runner, which the packages do not install"
program=$(sed -n 's/^plcburn=//p' "$root$runner")
[ -x "$root$program" ] || fail "$runner runs $program, which the packages do not install"
python3 tests/packaging/station_runner_test.py "$root$runner"
tests/packaging/station_usb_run.sh "$root"

# systemd-analyze reads the unit, the man page of its Documentation= and its
# ExecStart under the root; the targets of the default dependencies are the
# machine's. Any complaint fails, a warning included.
cp /usr/lib/systemd/system/*.target "$root/usr/lib/systemd/system/"
verified=$(MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" \
  plcburn-station@1-4.2.service 2>&1) || fail "systemd-analyze verify: $verified"
[ -z "$verified" ] || fail "systemd-analyze verify: $verified"
echo "plcburn-station@1-4.2.service: systemd-analyze verify passed with the installed paths"

python3 tests/packaging/station_rules_test.py "$root/usr/lib/udev/rules.d" tests/packaging/station_devices
echo "packages built, checked and installed: ${debs[*]}"
