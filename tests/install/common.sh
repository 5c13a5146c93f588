# common.sh: what the tests of an installed tree share.  Sourced by bash
# scripts that CTest runs with WP_BUILD_DIR, WP_SOURCE_DIR, WP_VERSION and
# WP_WEB (ON when the browser desktop is built) set, and by the package's
# install step of CI.
#
# A check that fails is told and counted, and the script goes on, so that
# one run names every fault; finish ends the script with 1 after any.
# Each script works in a scratch directory of its own, removed at its end.

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# same WHAT EXPECTED ACTUAL
same() {
    [[ $2 == "$3" ]] && return 0
    fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/    /' >&2
    return 1
}
# status WHAT EXPECTED ACTUAL
status() {
    [[ $2 == "$3" ]] || fail "$1: status $3, not $2"
}
finish() {
    if ((failures > 0)); then
        echo "$failures checks failed" >&2
        exit 1
    fi
    exit 0
}
skip() {
    echo "skipped: $*"
    exit 77
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/workplace-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Polls COMMAND... every tenth of a second for up to a minute: generous,
# for a machine that runs many builds and tests at once.
await() {
    local i
    for ((i = 0; i < 600; i++)); do
        "$@" && return 0
        sleep 0.1   # the poll step of a bounded wait
    done
    return 1
}

# cmake --install of the build into PREFIX.
install_into() {
    cmake --install "$WP_BUILD_DIR" --prefix "$1" >"$scratch/install.log" 2>&1 || {
        cat "$scratch/install.log" >&2
        fail "cmake --install into $1"
        return 1
    }
}

# The files an installed tree holds, below its prefix, sorted.
expected_files() {
    local page
    {
        printf '%s\n' bin/workplace bin/dravlen \
            lib/workplace/libplatform.so lib/workplace/libworkplace-shell.so lib/workplace/kivro.so \
            lib/systemd/user/workplace.service \
            share/bash-completion/completions/workplace share/bash-completion/completions/dravlen
        if command -v gzip >/dev/null; then
            printf '%s\n' share/man/man1/workplace.1.gz share/man/man1/dravlen.1.gz
        else
            printf '%s\n' share/man/man1/workplace.1 share/man/man1/dravlen.1
        fi
        if [[ $WP_WEB == ON ]]; then
            for page in "$WP_SOURCE_DIR"/workplace/web/page/*; do
                printf 'share/workplace/page/%s\n' "${page##*/}"
            done
        fi
    } | LC_ALL=C sort
}

# The run path of an ELF file ("" for none), and "RPATH" when it has the
# older entry instead.
run_path() {
    readelf -d "$1" | sed -n -e 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p' -e 's/.*(RPATH).*/RPATH/p'
}

# The programs find the private libraries beside themselves, the libraries
# each other, and nothing else.
check_run_paths() {
    local prefix=$1 file
    for file in "$prefix"/bin/workplace "$prefix"/bin/dravlen; do
        same "run path of ${file#"$prefix"/}" '$ORIGIN/../lib/workplace' "$(run_path "$file")"
    done
    same "run path of kivro.so" '$ORIGIN' "$(run_path "$prefix/lib/workplace/kivro.so")"
    same "run path of libworkplace-shell.so" '$ORIGIN' "$(run_path "$prefix/lib/workplace/libworkplace-shell.so")"
    same "run path of libplatform.so" "" "$(run_path "$prefix/lib/workplace/libplatform.so")"
}

# Runs an installed program along the user's path: no environment but the
# home and PATH (and what is named before the program as NAME=VALUE).
as_user() {
    env -i HOME="$user_home" PATH="$user_bin:/usr/bin:/bin" "$@"
}

# The user's first steps with the programs in BIN on the home HOME:
# Kivro registered and put in the place of WPFolder, a folder made, locked,
# refused and opened with its password.
user_path() {
    user_bin=$1 user_home=$2
    local out
    mkdir -p "$user_home"
    as_user workplace register Kivro kivro
    status "register" 0 $?
    out=$(as_user dravlen WPFolder Kivro O)
    status "dravlen" 1 $?
    [[ $out == *Error* ]] && fail "dravlen refused: $out"
    out=$(as_user workplace create WPFolder Letters '<WP_DESKTOP>' 'OBJECTID=<LETTERS>')
    status "create" 0 $?
    [[ $out =~ ^[0-9]+$ ]] || fail "create printed no handle: $out"
    out=$(as_user workplace info Letters)
    [[ $out == *"class:    Kivro"* ]] || fail "the new folder is no Kivro: $out"
    as_user workplace menu Letters '~Lock access'
    status "lock" 0 $?
    as_user workplace delete Letters 2>/dev/null
    status "delete of a locked folder" 1 $?
    printf 'gardenia\n\n' | as_user workplace open Letters >/dev/null 2>&1
    status "open with a wrong password" 1 $?
    printf 'tulipbed\n' | as_user workplace open Letters >/dev/null
    status "open with the password" 0 $?
    out=$(as_user workplace list)
    [[ $out == *$'\tKivro\t<LETTERS>\tLetters'* ]] || fail "list: $out"
    [[ -f $user_home/.local/share/workplace/objects.db ]] || fail "the home is not in the XDG data directory"
}

# GET PATH from the desktop at PORT: the response, headers and body.
http_get() {
    local port=$1 path=$2 response
    exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
    printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$path" "$port" >&3
    response=$(timeout 30 cat <&3)
    exec 3<&-
    printf '%s' "$response"
}

# Whether the program, run as the user does with WORDS, loaded the shell's
# library (the loader's own account of what it loaded).
loads_shell() {
    as_user LD_DEBUG=libs "$@" 2>&1 >/dev/null | grep -q 'libworkplace-shell\.so'
}

# workplace serve from BIN on HOME, as the user's session and the user
# service start it: the page is served from the installed tree, a command
# beside it runs on its shell (and loads nothing of the shell itself),
# a second serve prints a new address of it, SIGTERM ends it with 0, and
# with --no-address nothing is printed.
serve_path() {
    user_bin=$1 user_home=$2
    local runtime pid out address port token response second
    for quiet in no yes; do
        runtime=$(mktemp -d "$scratch/run-XXXXXX")
        out=$scratch/serve-$quiet.out
        local -a options=()
        [[ $quiet == yes ]] && options=(--no-address)
        # Started with no function between, so that $! is the program's.
        env -i HOME="$user_home" PATH="$user_bin:/usr/bin:/bin" XDG_RUNTIME_DIR="$runtime" \
            workplace serve "${options[@]}" >"$out" 2>"$out.err" &
        pid=$!
        if ! await compgen -G "$runtime/workplace/*.sock" >/dev/null; then
            fail "serve (--no-address: $quiet) did not take the home: $(cat "$out.err")"
            kill "$pid"
            wait "$pid"
            continue
        fi
        if [[ $quiet == no ]]; then
            await grep -q 'Open the desktop at ' "$out" || fail "serve printed no address"
            address=$(sed -n 's/^Open the desktop at //p' "$out")
            [[ $address =~ ^http://127\.0\.0\.1:([0-9]+)/\?token=([0-9a-f]+)$ ]] || fail "address: $address"
            port=${BASH_REMATCH[1]} token=${BASH_REMATCH[2]}
            response=$(http_get "$port" "/?token=$token")
            [[ $response == "HTTP/1.1 200"* && $response == *"<title>Desktop</title>"* ]] ||
                fail "the page: ${response:0:300}"
        fi
        out=$(as_user XDG_RUNTIME_DIR="$runtime" workplace list)
        [[ $out == *$'\t<LETTERS>\tLetters'* ]] || fail "list beside serve: $out"
        loads_shell XDG_RUNTIME_DIR="$runtime" workplace list &&
            fail "a command forwarded to serve loaded the shell"
        if [[ $quiet == no ]]; then
            as_user XDG_RUNTIME_DIR="$runtime" workplace create WPFolder Beside '<WP_DESKTOP>' >/dev/null
            status "create beside serve" 0 $?
            second=$(as_user XDG_RUNTIME_DIR="$runtime" workplace serve 2>/dev/null)
            status "a second serve beside it" 0 $?
            [[ $second =~ ^Open\ the\ desktop\ at\ http://127\.0\.0\.1:$port/\?token=[0-9a-f]+$ &&
                $second != "Open the desktop at $address" ]] || fail "a second serve beside it printed: $second"
        fi
        kill -TERM "$pid"
        wait "$pid"
        status "serve ended by SIGTERM" 0 $?
        if [[ $quiet == yes && -s $scratch/serve-yes.out ]]; then
            fail "serve --no-address printed: $(cat "$scratch/serve-yes.out")"
        fi
    done
    # What the desktop made is in the home; with no holder the shell loads.
    out=$(as_user workplace list)
    [[ $out == *$'\t-\tBeside'* ]] || fail "list after serve: $out"
    loads_shell workplace list || fail "a command on its own did not load the shell (or the loader says nothing)"
}
