# Sourced by the scripts: the Debian packages that the test suite needs, and a function that
# installs those of the given packages that are missing, through apt-get.

# The packaging tests need the manual page tools, lintian, bash-completion and dpkg-dev; the
# map's picture is checked with xmllint and rendered by rsvg-convert, its PNG read by libpng.
test_packages=(cmake g++ make pkg-config libgtest-dev libvterm-dev libbenchmark-dev
  mandoc man-db lintian bash-completion dpkg-dev file gzip libxml2-utils librsvg2-bin libpng-dev)

install_missing() {
  local package missing=() sudo_cmd=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends \
    "${missing[@]}"
}
