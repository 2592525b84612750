#!/usr/bin/env bash
# Configures the source tree without presets, once for each build type, and
# reads the compile command of src/main.cpp and the link flags of the program
# off the generated build: every optimised build gets the hardening of Debian's
# builds, a debug or sanitizer build only position-independent code.
#
#   check_hardening_flags.sh CMAKE SOURCE_DIR
set -euo pipefail

cmake=$1 source=$2
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "hardening flags test: $*" >&2
  exit 1
}

hardened_compile=(-D_FORTIFY_SOURCE=2 -fstack-protector-strong)
hardened_link=(-Wl,-z,relro,-z,now)
# build type | further cache settings | expected
cases=(
  "Release||hardened"
  "RelWithDebInfo||hardened"
  "MinSizeRel||hardened"
  "Debug||plain"
  "RelWithDebInfo|-DKELOVARD_SANITIZE=ON|plain"
)
for row in "${cases[@]}"; do
  IFS='|' read -r type settings expected <<< "$row"
  name="$type${settings:+ $settings}"
  build=$work/build
  rm -rf "$build"
  # shellcheck disable=SC2086 # the settings are words
  "$cmake" -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DKELOVARD_TESTS=OFF \
    $settings > "$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "$name: configure failed"; }
  compile=$(grep -F '"command":' "$build/compile_commands.json" | grep -F '/src/main.cpp') ||
    fail "$name: no compile command of src/main.cpp"
  link=$(awk '/^build kelovard:/ { found = 1 } found && /^ *LINK_FLAGS = / { print; exit }
              found && /^$/ { exit }' "$build/build.ninja")
  has() { [[ " $1 " == *" $2 "* ]]; }
  has "$compile" -fPIE || fail "$name: src/main.cpp compiled without -fPIE: $compile"
  has "$link" -pie || fail "$name: the program linked without -pie: $link"
  for flag in "${hardened_compile[@]}"; do
    if [[ $expected == hardened ]]; then
      has "$compile" "$flag" || fail "$name: src/main.cpp compiled without $flag: $compile"
    else
      ! has "$compile" "$flag" || fail "$name: src/main.cpp compiled with $flag: $compile"
    fi
  done
  for flag in "${hardened_link[@]}"; do
    if [[ $expected == hardened ]]; then
      has "$link" "$flag" || fail "$name: the program linked without $flag: $link"
    else
      ! has "$link" "$flag" || fail "$name: the program linked with $flag: $link"
    fi
  done
done

echo "hardening flags checked for ${#cases[@]} build configurations"
