#!/usr/bin/env bash
# completion_test.sh: the installed bash completion on a scratch home: the
# commands of the program's help, the objects of the home (ids anywhere,
# titles on the desktop, handles once a digit is typed, nothing inside a
# locked folder), the classes, the modules of the private directory, a
# command's own words and options, dravlen's arguments; and on a home that
# does not exist, no object and no home made.
set -u
. "$(dirname "$0")/common.sh"

prefix=$scratch/prefix
install_into "$prefix" || finish
completion=$prefix/share/bash-completion/completions/workplace
user_bin=$prefix/bin
user_home=$scratch/home
mkdir -p "$user_home" "$scratch/work"
touch "$scratch/work/letter.setup"
cd "$scratch/work" || finish

# The candidates for the words given (the last one is the word typed), one
# a line, sorted, after what the completion wrote on standard error.
offered() {
    as_user bash -c '
        source "$1"
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        function=$(complete -p "$1")
        function=${function#complete -F }
        "${function%% *}" 2>"$HOME/errors"
        sed "s/^/error: /" "$HOME/errors"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sed '/^$/d' | LC_ALL=C sort
}
lines() { printf '%s\n' "$@" | LC_ALL=C sort; }

commands=$(as_user workplace help | sed -n 's/^  \([a-z][a-z]*\).*/\1/p')
same "the commands" "$(lines $commands help)" "$(offered workplace '')"
same "commands after help" "$(lines $commands)" "$(offered workplace help '')"
same "commands that begin with l" "$(lines list lockup)" "$(offered workplace l)"
for needed in list serve; do
    [[ $'\n'$commands$'\n' == *$'\n'$needed$'\n'* ]] || fail "help does not list $needed"
done

# No home yet: nothing to offer, and none is made.
same "objects of no home" "" "$(offered workplace open '')"
[[ -e $user_home/.local/share/workplace ]] && fail "completion made a home"
same "classes of no home" "$(lines WPObject WPFolder WPDesktop)" "$(offered workplace create '')"

as_user workplace register Kivro kivro
as_user dravlen WPFolder Kivro O >/dev/null
letters=$(as_user workplace create WPFolder Letters '<WP_DESKTOP>' 'OBJECTID=<LETTERS>')
recipes=$(as_user workplace create WPFolder Recipes '<LETTERS>' 'OBJECTID=<RECIPES>')
mail=$(as_user workplace create WPFolder 'Old mail' '<WP_DESKTOP>')

same "objects" "$(lines '\<LETTERS\>' Letters '\<RECIPES\>' 'Old\ mail')" "$(offered workplace open '')"
same "an id begun" "$(lines '\<RECIPES\>')" "$(offered workplace info '\<R')"
same "an id begun in quotes" "$(lines "'<RECIPES>'")" "$(offered workplace info "'<R")"
same "handles" "$(lines "$letters" "$recipes" "$mail")" "$(offered workplace open 1)"
same "folders" "$(lines '\<LETTERS\>' Letters '\<RECIPES\>' 'Old\ mail' '\<WP_DESKTOP\>')" \
    "$(offered workplace create Kivro Notes '')"
same "classes" "$(lines WPObject WPFolder WPDesktop Kivro)" "$(offered workplace create '')"
same "modules" "$(lines kivro)" "$(offered workplace register Kivro '')"
same "views" "$(lines default icon tree details settings)" "$(offered workplace open Letters '')"
same "serve's options" "$(lines --port --open --no-address)" "$(offered workplace serve --)"
same "after an option's value" "$(lines --port --open --no-address)" "$(offered workplace serve --port 80 '')"
same "the setup file option" "$(lines --setup-file)" "$(offered workplace setup Letters '')"
same "a setup file" "$(lines - letter.setup)" "$(offered workplace setup Letters --setup-file '')"
same "dravlen's classes" "$(lines Kivro)" "$(offered dravlen WPFolder K)"
same "dravlen's flag" "$(lines O R)" "$(offered dravlen WPFolder Kivro '')"

as_user workplace menu Letters '~Lock access'
same "objects with Letters locked" "$(lines '\<LETTERS\>' Letters 'Old\ mail')" "$(offered workplace open '')"
finish
