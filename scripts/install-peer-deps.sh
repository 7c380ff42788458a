#!/usr/bin/env bash
# Installs what bench/compare-peers.sh measures the program against: scipy
# (its sosfreqz is the peer of the filter-response curve). Not needed to
# build, test or run TQX4. Idempotent: returns at once when all is present.
set -euo pipefail

PACKAGES=(python3 python3-numpy python3-scipy)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
