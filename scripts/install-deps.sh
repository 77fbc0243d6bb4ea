#!/usr/bin/env bash
# Installs the Debian 12 packages Quvarin needs to build, run and test; does nothing when all are there.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config
  # fuzzing (scripts/fuzz.sh): clang with libFuzzer
  clang-14 libclang-rt-14-dev
  # Qt 5.15
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools libqt5sql5-sqlite sqlite3 libqt5svg5 libqt5svg5-dev
  qtmultimedia5-dev libqt5multimediawidgets5 qtconnectivity5-dev libqt5charts5-dev
  qtdeclarative5-dev qtquickcontrols2-5-dev qml-module-qtquick2 qml-module-qtquick-controls2
  qml-module-qtquick-layouts qml-module-qtquick-window2 qml-module-qtquick-templates2 qtwebengine5-dev
  libqt5webchannel5-dev
  # Qt's own translations: standard dialogs and buttons in the chosen language
  qttranslations5-l10n
  # the icon theme the program's pictures come from (resources/pictures.table)
  breeze-icon-theme
  # other libraries
  libquazip5-dev zlib1g-dev libopencv-dev libpoppler-qt5-dev
  # video playback: Qt Multimedia's GStreamer backend and the decoders the open dialog offers
  libqt5multimedia5-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # camera recording: the GStreamer API, the H.264 encoder and parser, the discoverer for tests
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-ugly gstreamer1.0-plugins-bad
  gstreamer1.0-tools
  # running without a display, tests and benchmarks
  xvfb xauth fonts-dejavu-core python3 openssl python3-aiosmtpd python3-dbus python3-gi poppler-utils qpdf ffmpeg libbenchmark-dev dbus dbus-bin
  # the end-to-end tests (tests/e2e): a window manager, the accessibility bus and its Python
  # binding, X events, window properties
  openbox at-spi2-core python3-pyatspi gir1.2-atspi-2.0 xdotool x11-utils
  # the FFT benchmark's reference (never linked into the program)
  libfftw3-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
