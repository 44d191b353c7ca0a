# Installs the Debian packages the project needs, only those that are missing.
# Sourced by the other scripts: ensure_packages PACKAGE...
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building and running the program needs: the tools, Qt 6 Widgets with its platform
# plugins and its own texts in Chinese (the Windows packages ship them too), a CJK font for the
# Chinese interface, and the narrow face of the contact label.
BUILD_PACKAGES=(cmake ninja-build g++ make qt6-base-dev qt6-qpa-plugins qt6-translations-l10n
  libgl-dev fonts-wqy-microhei fonts-liberation librsvg2-bin)
# The outside programs the conversion runs: the encoder (with the AMR-NB encoder of the
# extra codec library, which 3GP audio needs) and the player that measures each file.
TOOL_PACKAGES=(ffmpeg libavcodec-extra mplayer)
# A virtual X display and its tools, for the window checks and screenshots.
DISPLAY_PACKAGES=(xvfb xauth x11-utils x11-apps)
# clang with its libFuzzer and sanitizer runtimes, for the parsers' fuzz targets.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# Making and checking the Debian package: CPack's helpers (dpkg-shlibdeps, fakeroot), the
# icon renderer, and the checkers of the package, its desktop entry and its metadata.
PACKAGE_PACKAGES=(dpkg-dev fakeroot file librsvg2-bin lintian appstream desktop-file-utils)
# The Windows build of the core and its tests under Wine: the mingw-w64 cross compiler
# (POSIX threads), Wine, and GoogleTest's source to build it for Windows.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine64 googletest cmake ninja-build)
# The Windows packages and their check: the cross binutils (strip, objdump), NSIS for the
# installer, zip and unzip to make the zip and read it back, a virtual X display for the window
# under Wine, with the tools that click and type into it and take its picture, and Python to
# read the Start-menu shortcut.
WINDOWS_PACKAGE_PACKAGES=(binutils-mingw-w64-x86-64 nsis zip unzip xvfb xauth x11-utils x11-apps
  xdotool xclip netpbm python3)
# What the tests need besides; the desktop's tests start buses of their own (dbus-daemon).
TEST_PACKAGES=(libgtest-dev libasan8 libubsan1 libtsan2 dbus-daemon "${TOOL_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}"
  "${FUZZ_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" clang-format clang-tidy)

# configure_and_build PRESET [CMAKE OPTIONS...]: configures and builds one of the builds
# of CMakePresets.json (release, bench, asan, tsan, fuzz, package), in its own folder.
configure_and_build() {
  local preset=$1
  shift
  (cd "$ROOT" && cmake --preset "$preset" "$@" >/dev/null && cmake --build --preset "$preset")
}

# preset_dir PRESET: the build folder of a preset, as CMakePresets.json names it.
preset_dir() {
  case $1 in
    release | bench) echo build ;;
    *) echo "build-$1" ;;
  esac
}

# Runs Windows programs of the build folder BUILD under Wine: a fresh prefix of its own in
# BUILD, no debug chatter.
use_wine_in() {
  export WINEPREFIX="$1/wineprefix" WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
}
