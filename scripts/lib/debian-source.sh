# Fetches a Debian source package through a deb-src entry for Debian's main archive that lives
# only in a temporary folder for two apt calls: the machine's apt configuration and package lists
# are left as they were, and no root rights are needed (dpkg-dev unpacks and patches the source).
#
#   . scripts/lib/debian-source.sh
#   folder=$(fetch_debian_source PACKAGE DESTINATION 'GLOB')
#   uri=$(debian_archive_uri)       the archive that fetch_debian_source reads (binary packages too)
#
# Prints the unpacked source folder. When DESTINATION already holds a folder matching GLOB
# (e.g. 'qtbase-everywhere-src-*'), that folder is printed and nothing is fetched.

# The configured archive of Debian's release itself (not -updates or -security), read from
# apt's configuration alone; a ".../debian/" archive first. Prints nothing when none is
# configured.
debian_archive_uri() {
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    apt-get indextargets --no-release-info --format '$(REPO_URI)|$(RELEASE)|$(COMPONENT)' |
        awk -F'|' -v c="$codename" '$2 == c && $3 == "main" {
            if ($1 ~ /\/debian\/?$/) { print $1; found = 1; exit }
            if (first == "") first = $1 }
            END { if (!found && first != "") print first }'
}

fetch_debian_source() {
    local package=$1 destination=$2 glob=$3
    local existing
    mkdir -p "$destination"
    existing=$(find "$destination" -maxdepth 1 -type d -name "$glob" | sort | tail -n 1)
    if [ -n "$existing" ]; then
        echo "$existing"
        return
    fi
    local codename uri apt_dir
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    uri=$(debian_archive_uri)
    if [ -z "$uri" ]; then
        echo "No package source of Debian $codename is configured for apt" >&2
        return 1
    fi
    apt_dir=$(mktemp -d)
    mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    cat >"$apt_dir/sources/debian-src.sources" <<EOF
Types: deb-src
URIs: $uri
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    local apt_options=(
        -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
        -o "APT::Sandbox::User=$(id -un)" -o "Debug::NoLocking=1" -q
    )
    if ! apt-get "${apt_options[@]}" update >"$apt_dir/update.log" 2>&1; then
        cat "$apt_dir/update.log" >&2
        rm -rf "$apt_dir"
        return 1
    fi
    if ! (cd "$destination" && apt-get "${apt_options[@]}" source "$package" \
        >"$apt_dir/source.log" 2>&1); then
        cat "$apt_dir/source.log" >&2
        rm -rf "$apt_dir"
        return 1
    fi
    rm -rf "$apt_dir"
    find "$destination" -maxdepth 1 -type d -name "$glob" | sort | tail -n 1
}
