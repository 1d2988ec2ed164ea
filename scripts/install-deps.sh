#!/usr/bin/env bash
# Installs every package the build, the tests and the demo need. Idempotent.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ccache clang libclang-rt-14-dev
  qt6-base-dev qt6-svg-dev libgl-dev
  libzip-dev zlib1g-dev libcurl4-openssl-dev libssl-dev openssl
  firebird3.0-server firebird3.0-utils libfbclient2 firebird-dev
  googletest libgtest-dev libbenchmark-dev
  python3 python3-aiosmtpd
  libxml2-utils xvfb zip unzip time procps iproute2 curl
  dpkg-dev systemd
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# The Firebird package asks for a SYSDBA password; the test scripts set their own.
echo "firebird3.0-server shared/firebird/enabled boolean true" | $SUDO debconf-set-selections 2>/dev/null || true
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}"
