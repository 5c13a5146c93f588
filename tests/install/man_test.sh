#!/usr/bin/env bash
# man_test.sh: the manual pages as installed render with man -l without a
# warning, have the sections a manual page has, and workplace(1) lists
# every command of `workplace help` with its synopsis and summary, word
# for word.
set -u
. "$(dirname "$0")/common.sh"

command -v man >/dev/null || skip "man is missing (the packages man-db and groff-base)"
install_into "$scratch/prefix" || finish
pages=$scratch/prefix/share/man/man1

render() {
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=${2:-80} man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null
}
text() {
    LC_ALL=C.UTF-8 MANWIDTH=1000 man -E UTF-8 -l "$1" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g'
}

for page in "$pages"/workplace.1* "$pages"/dravlen.1*; do
    name=${page##*/}
    same "warnings of $name" "" "$(render "$page")"
    sections=$(text "$page" | grep -E '^[A-Z][A-Z ]+$' | tr '\n' ',')
    for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' ENVIRONMENT FILES 'SEE ALSO'; do
        [[ ,$sections == *",$section,"* ]] || fail "$name has no section $section: $sections"
    done
done

# Each command's line of help and its summary, as the page shows them.
page=$(text "$pages"/workplace.1*)
commands=$(sed -n '/^COMMANDS$/,/^OBJECTS$/p' <<<"$page")
count=0
name="" summary=""
check_command() {
    [[ -z $name ]] && return
    [[ $commands == *$'\n'"       $name"$'\n'"              $summary"$'\n'* ]] ||
        fail "workplace(1) does not show: $name / $summary"
    count=$((count + 1))
}
while IFS= read -r line; do
    if [[ $line =~ ^\ \ ([a-z].*)$ ]]; then
        check_command
        name=${BASH_REMATCH[1]} summary=""
    elif [[ -n $name && $line =~ ^\ {6}(.*)$ ]]; then
        summary+=${summary:+ }${BASH_REMATCH[1]}
    elif [[ -n $name ]]; then
        break
    fi
done < <("$WP_BUILD_DIR/bin/workplace" help)
check_command
((count > 0)) || fail "workplace help lists no command"
finish
