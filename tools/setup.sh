#!/usr/bin/env bash
# Installs what a fresh Debian machine needs to build the Windows binaries and
# run them and their tests under Wine. Safe to run again: it installs only
# what is missing.
set -euo pipefail

packages=(
  cmake make
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-tools binutils-mingw-w64-i686
  wine wine32:i386
  xvfb xauth
  googletest
  sox libsox-fmt-all openssl
  # The clocked sound bench: a PulseAudio server of our own with a null sink.
  # Installing pulseaudio adds ALSA hooks that the 32-bit ALSA library loads
  # only with the 32-bit plugins beside it.
  pulseaudio pulseaudio-utils libasound2-plugins:i386
  python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
