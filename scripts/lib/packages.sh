# Debian packages for the scripts, to be sourced by a bash script:
#
#   source scripts/lib/packages.sh
#   install_missing xvfb icewm                    # installs those not installed yet
#   install_missing --with-recommends qt6-base-dev
#
# Does nothing when every package named is installed. Otherwise updates the package lists and
# installs the missing ones (without the packages they only recommend, unless asked), through
# sudo when not run as root, waiting up to ten minutes for another apt run to finish. Everything
# it prints goes to the standard error, so that a script's own output stays clean.

install_missing() {
    local recommends=(--no-install-recommends)
    if [ "${1:-}" = --with-recommends ]; then
        recommends=()
        shift
    fi
    local missing=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then return 0; fi
    echo "Installing: ${missing[*]}" >&2
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
    local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
    "${apt[@]}" update >&2
    "${apt[@]}" install -y "${recommends[@]}" "${missing[@]}" >&2
}
