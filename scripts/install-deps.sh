#!/usr/bin/env bash
# Installs the Debian packages TQX4 needs to build, test and run.
# Idempotent: when every package is present it returns without touching apt.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  clang libclang-rt-14-dev
  juce-modules-source
  libhidapi-dev
  libcurl4-openssl-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev
  libfreetype-dev libfontconfig1-dev libasound2-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcpp-httplib-dev
  xvfb xdotool imagemagick x11-utils
  fonts-dejavu-core fonts-noto-cjk
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

ensure_test_locale() {
  # A comma-decimal locale lets the tests prove that files are written in the C locale.
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    local SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
}

ensure_cjk_fonts_readable() {
  # The framework reads font files named .ttf or .otf only, and the CJK faces
  # come as collections (.ttc): a link with a name it reads lets it find them
  # (Chinese, Japanese and Korean would draw as boxes otherwise).
  local SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  local dir=/usr/local/share/fonts/tqx4
  for weight in Regular Bold; do
    local collection=/usr/share/fonts/opentype/noto/NotoSansCJK-$weight.ttc
    if [ -f "$collection" ] && [ ! -e "$dir/NotoSansCJK-$weight.otf" ]; then
      $SUDO mkdir -p "$dir"
      $SUDO ln -sf "$collection" "$dir/NotoSansCJK-$weight.otf"
    fi
  done
}

if [ ${#missing[@]} -eq 0 ]; then
  ensure_test_locale
  ensure_cjk_fonts_readable
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_test_locale
ensure_cjk_fonts_readable
