# Shared by scripts/run and scripts/test: install what is missing, then build.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD_DIR=${VELMORA_BUILD_DIR:-$ROOT/build}

# Debian packages the build, the program and the tests need.
VELMORA_PACKAGES=(
  cmake g++ ninja-build pkg-config clang-format ccache
  qt6-base-dev libqt6sql6-ibase libgl-dev qt6-translations-l10n
  libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-server firebird3.0-utils
  libzip-dev libpugixml-dev zip unzip libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libzint-dev # barcodes and QR codes of the payment slips
  poppler-utils fonts-dejavu-core fonts-liberation2
  zbar-tools # tests only: a decoder of our own barcodes and QR codes
  libreoffice-calc-nogui # tests only: reads back the exported workbooks
  xvfb xauth
  valgrind # benchmarks only: scripts/reportengine-ratio counts instructions
  dpkg-dev desktop-file-utils binutils
)

install_missing_packages() {
  local missing=()
  for p in "${VELMORA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Faltam pacotes. Rode como root:"
    echo "  apt-get update && apt-get install -y ${missing[*]}"
    exit 1
  fi
  echo "Instalando: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
}

build_all() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
  cmake --build "$BUILD_DIR" -j "$(nproc)"
}
