#!/usr/bin/env bash
# tree_test.sh: cmake --install into a scratch prefix (its name holds a
# space and a "%", which the user service must quote), the files and run
# paths of the tree, the service's ExecStart; then the tree is moved and
# its programs run there along the user's path with no environment but a
# scratch home: register, replace, create, lock, open with the password,
# and the browser desktop (where it is built) served from the moved tree.
set -u
. "$(dirname "$0")/common.sh"

first="$scratch/first try%1"
install_into "$first" || finish

same "the installed files" "$(expected_files)" "$(cd "$first" && find . -type f -printf '%P\n' | LC_ALL=C sort)"
check_run_paths "$first"

unit=$first/lib/systemd/user/workplace.service
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
same "the service's ExecStart" "\"${first//%/%%}/bin/workplace\" serve --no-address" "$exec_start"
# A desktop that ends with a status (beside another holder: 0 or 2) is not
# started again: no loop while the home is held.
same "what the service restarts" on-abnormal "$(sed -n 's/^Restart=//p' "$unit")"
if command -v systemd-analyze >/dev/null; then
    verdict=$(systemd-analyze verify --man=no "$unit" 2>&1)
    if [[ $verdict == *"Failed to initialize manager"* ]]; then
        echo "systemd-analyze cannot run here: the unit is not verified"
    else
        same "systemd-analyze verify" "" "$verdict"
    fi
fi

moved=$scratch/moved
mv "$first" "$moved"
user_path "$moved/bin" "$scratch/home"
[[ $WP_WEB == ON ]] && serve_path "$moved/bin" "$scratch/home"
finish
