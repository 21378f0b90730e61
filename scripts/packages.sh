# Sourced by run.sh and test.sh: installs the Debian packages Vellum needs that are missing.
# Everything comes from Debian's own archive; nothing is downloaded from anywhere else.

# What building and running the editor and vellum-cli needs (run.sh).
VELLUM_PACKAGES=(
  build-essential cmake ninja-build
  qt6-base-dev libicu-dev libcli11-dev
  fonts-liberation fonts-dejavu-core
)

# What the tests need besides (test.sh): the test and benchmark libraries and the benchmarks'
# peer, clang and its run-time for the sanitizers and fuzzers, clang-format for the format
# check, the virtual display and the tools that drive the real window, and the makers and
# checkers of the Debian packages.
VELLUM_TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev libsqlite3-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth xdotool x11-apps imagemagick
  help2man lintian desktop-file-utils shared-mime-info libglib2.0-bin dpkg-dev
)

# vellum_install_packages [test]: the packages of run.sh, and with "test" those of test.sh too.
vellum_install_packages() {
  local wanted=("${VELLUM_PACKAGES[@]}") missing=() p
  [ "${1:-}" = test ] && wanted+=("${VELLUM_TEST_PACKAGES[@]}")
  for p in "${wanted[@]}"; do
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
