#!/usr/bin/env bash
# Installe tout ce dont la construction et les tests ont besoin (Debian, idempotent).
set -euo pipefail

paquets=(
  cmake ninja-build g++ pkg-config clang-format
  libgtest-dev googletest
  nlohmann-json3-dev libfmt-dev libsodium-dev unicode-data python3 python3-jsonschema
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386
  clang libclang-rt-14-dev lld
  gcc time
  bsdutils
)

sudo_si_besoin() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

manquants() {
  local p
  for p in "${paquets[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo_si_besoin dpkg --add-architecture i386
  a_installer=1
fi

reste=$(manquants)
if [ -n "$reste" ] || [ -n "${a_installer:-}" ]; then
  export DEBIAN_FRONTEND=noninteractive
  sudo_si_besoin apt-get update -q
  # shellcheck disable=SC2086
  sudo_si_besoin apt-get install -y -q --no-install-recommends $(manquants) </dev/null
fi
