# Sourced by the scripts: the Debian packages that the test suite needs, and a function that
# installs those of the given packages that are missing, through apt-get.

# The packaging tests need the manual page tools, lintian, bash-completion and dpkg-dev; the
# map's picture is checked with xmllint and rendered by rsvg-convert, its PNG read by libpng;
# the build needs libxxhash-dev, and the tests of files on other hosts start an OpenSSH
# server of their own (openssh-server; its service is never started). Some end-to-end tests
# read the JSON listings back with python3.
test_packages=(cmake g++ make pkg-config libgtest-dev libvterm-dev libbenchmark-dev
  mandoc man-db lintian bash-completion dpkg-dev file gzip libxml2-utils librsvg2-bin libpng-dev
  libxxhash-dev openssh-client openssh-server python3)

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
  # No package may start a service while it is installed (openssh-server would start the
  # machine's ssh service): a policy that refuses every start, for the install only.
  local policy=/usr/sbin/policy-rc.d own_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
    "${sudo_cmd[@]}" chmod 755 "$policy"
    own_policy=1
  fi
  local status=0
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends \
    "${missing[@]}" || status=$?
  if ((own_policy)); then "${sudo_cmd[@]}" rm -f "$policy"; fi
  return "$status"
}
