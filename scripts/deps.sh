#!/usr/bin/env bash
# Installs the Debian packages that building and testing the program need, when missing.
set -euo pipefail

packages=(build-essential cmake qt6-base-dev libgl-dev libgtest-dev libgmock-dev fonts-wine
          libcli11-dev nlohmann-json3-dev libtomlplusplus-dev)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
