#!/usr/bin/env bash
# package_test.sh: the Debian package that cpack makes of the build: its
# control fields, its files (those of an installed tree, below /usr), the
# dependencies that dpkg-shlibdeps computed from the binaries (the runtime
# libraries, each library a binary names, none on the package's own
# private ones), stripped binaries
# that name no path of the build (but in a sanitizer's build, whose
# checks name their source files), and the service naming /usr/bin.
set -u
. "$(dirname "$0")/common.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps file readelf; do
    command -v "$tool" >/dev/null || skip "$tool is missing (the packages dpkg-dev, file and binutils)"
done

cpack --config "$WP_BUILD_DIR/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    fail "cpack"
    finish
}
debs=("$scratch"/out/*.deb)
same "the packages made" "workplace_${WP_VERSION}_$(dpkg --print-architecture).deb" "${debs[*]##*/}"
deb=${debs[0]}

same "Package" workplace "$(dpkg-deb -f "$deb" Package)"
same "Architecture" "$(dpkg --print-architecture)" "$(dpkg-deb -f "$deb" Architecture)"

files=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { sub(/^\.\/usr\//, "", $6); print $6 }' | LC_ALL=C sort)
same "the package's files" "$(expected_files)" "$files"

# Dependencies by package name, their versions left out.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | LC_ALL=C sort)
required=(libc6 libstdc++6 'libsqlite3-0' 'libssl3*')
[[ $WP_WEB == ON ]] && required+=('libpng16-16*')
for name in "${required[@]}"; do
    found=no
    for dep in $depends; do
        # shellcheck disable=SC2053
        [[ $dep == $name ]] && found=yes
    done
    [[ $found == yes ]] || fail "Depends has no $name: $depends"
done
[[ $depends == *workplace* || $depends == *platform* || $depends == *kivro* ]] &&
    fail "Depends names the package's own libraries: $depends"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
check_run_paths "$root/usr"
# Each library that a binary of the package names, and the package does
# not hold itself, is of a package that Depends names: the list is the
# binaries' own, whatever they come to need.
for file in "$root"/usr/bin/* "$root"/usr/lib/workplace/*.so; do
    for soname in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
        [[ -e $root/usr/lib/workplace/$soname ]] && continue
        owners=$(dpkg -S "*/$soname" 2>/dev/null | sed 's/[:,].*//' | LC_ALL=C sort -u | tr '\n' ' ')
        owners=${owners% }
        found=no
        for owner in $owners; do
            grep -qx -- "$owner" <<<"$depends" && found=yes
        done
        [[ $found == yes ]] || fail "${file#"$root"} needs $soname (of ${owners:-no package}), which Depends does not name"
    done
done
for file in "$root"/usr/bin/* "$root"/usr/lib/workplace/*; do
    [[ $(file -b "$file") == *", stripped"* ]] || fail "${file#"$root"} is not stripped"
    [[ ${WP_SANITIZED:-OFF} == ON ]] && continue
    for path in "$WP_BUILD_DIR" "$WP_SOURCE_DIR"; do
        grep -qF -- "$path" "$file" && fail "${file#"$root"} names $path"
    done
done
same "the service's ExecStart" '"/usr/bin/workplace" serve --no-address' \
    "$(sed -n 's/^ExecStart=//p' "$root/usr/lib/systemd/user/workplace.service")"
finish
