#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the standalone app need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  g++ cmake ninja-build pkg-config ccache git python3 \
  libgtest-dev libgmock-dev libbenchmark-dev \
  juce-modules-source juce-tools \
  libflac-dev libvorbis-dev libogg-dev zlib1g-dev \
  libasound2-dev libjack-jackd2-dev \
  libfreetype-dev libfontconfig1-dev fonts-dejavu-core \
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev \
  libgl-dev xvfb xauth x11-utils \
  clang libclang-rt-14-dev
