# Sourced by run.sh and test.sh: installs the Debian packages Vellum needs that are missing.
# Everything comes from Debian's own archive; nothing is downloaded from anywhere else.

VELLUM_PACKAGES=(
  build-essential cmake ninja-build
  qt6-base-dev libicu-dev libcli11-dev
  libgtest-dev libbenchmark-dev libsqlite3-dev
  clang libclang-rt-14-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth xdotool x11-apps imagemagick
)

vellum_install_packages() {
  local missing=() p
  for p in "${VELLUM_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root, then run this again:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing ${missing[*]} ..."
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
