# shellcheck shell=bash
# Shared by scripts/run and scripts/test: installs the missing Debian packages
# and builds one CMake tree. Source it; it defines functions only.

TOLLHAVEN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# missing_packages [LIST]: the packages of LIST (scripts/packages.txt by
# default) that are not installed.
missing_packages() {
    local list=${1:-$TOLLHAVEN_ROOT/scripts/packages.txt}
    local pkg
    while read -r pkg; do
        pkg=${pkg%%#*}
        pkg=${pkg//[[:space:]]/}
        [ -n "$pkg" ] || continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            printf '%s\n' "$pkg"
        fi
    done < "$list"
}

# install_missing_packages [LIST]...: installs what the lists (by default
# scripts/packages.txt) name and the system lacks.
install_missing_packages() {
    local missing=() list more
    [ "$#" -gt 0 ] || set -- "$TOLLHAVEN_ROOT/scripts/packages.txt"
    for list in "$@"; do
        mapfile -t more < <(missing_packages "$list")
        missing+=("${more[@]}")
    done
    [ "${#missing[@]}" -gt 0 ] || return 0

    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
    local install=("${apt[@]}" install -y --no-install-recommends "${missing[@]}")
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        "${apt[@]}" update -q && "${install[@]}"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "${apt[@]}" update -q && sudo "${install[@]}"
    else
        echo "These packages are missing and neither root nor sudo is available. Run as root:" >&2
        echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
        return 1
    fi
}

# build_tree DIR [cmake options...]: configures DIR with the options and builds
# what changed since the last call.
build_tree() {
    local dir=$1
    shift
    # A compiler cache, where one is installed, makes rebuilds in fresh clones cheap.
    if command -v ccache >/dev/null 2>&1; then
        set -- -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@"
    fi
    cmake -S "$TOLLHAVEN_ROOT" -B "$dir" -G Ninja "$@" >/dev/null || return 1
    cmake --build "$dir" --parallel "$(nproc)"
}
