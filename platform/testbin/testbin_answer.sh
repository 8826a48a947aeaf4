# Sourced by the stand-ins of this folder that answer as a test asks (not run itself);
# brings testbin_log from testbin_common.sh.

. "$(dirname "${BASH_SOURCE[0]}")/testbin_common.sh"

# testbin_answer NAME [DEFAULT]: answers as the test asks through TESTBIN_<NAME>_STDOUT
#   and TESTBIN_<NAME>_STDERR (texts printed as given; without TESTBIN_<NAME>_STDOUT,
#   DEFAULT goes to standard output) and returns TESTBIN_<NAME>_EXIT (default 0). NAME
#   is upper-cased with "-" as "_" (apt-get: TESTBIN_APT_GET_STDOUT, ...).

testbin_var() {
    local key
    key=$(printf '%s' "$1" | tr '[:lower:]-' '[:upper:]_')
    printf 'TESTBIN_%s_%s' "$key" "$2"
}

# testbin_input NAME ARGS...: what the stand-in does with its standard input, before it
#   answers. TESTBIN_<NAME>_PROMPT set: prints it and reads one answer line, without a
#   time limit (a package prompt). TESTBIN_<NAME>_STALL=SECONDS: then sleeps that long (a
#   program that hangs). TESTBIN_STDIN_LOG set: appends one line to that file: NAME and
#   ARGS joined by blanks, a tab, "eof" when standard input ended within
#   TESTBIN_STDIN_WAIT seconds (default 3) or "open" when it did not, a tab, and the bytes
#   that arrived (the prompt's answer included) in hex.
testbin_input() {
    local prompt stall answer="" received state=eof
    prompt=$(testbin_var "$1" PROMPT)
    stall=$(testbin_var "$1" STALL)
    if [ -n "${!prompt+set}" ]; then
        printf '%s' "${!prompt}"
        IFS= read -r answer && answer+=$'\n'
    fi
    [ -z "${!stall:-}" ] || exec sleep "${!stall}"
    [ -n "${TESTBIN_STDIN_LOG:-}" ] || return 0
    received=$(mktemp) || return 0
    { printf '%s' "$answer"; timeout "${TESTBIN_STDIN_WAIT:-3}" cat; } >"$received" || state=open
    printf '%s\t%s\t%s\n' "$*" "$state" "$(od -An -v -tx1 "$received" | tr -d ' \n')" \
        >>"$TESTBIN_STDIN_LOG"
    rm -f -- "$received"
}

testbin_answer() {
    local out err code
    out=$(testbin_var "$1" STDOUT)
    err=$(testbin_var "$1" STDERR)
    code=$(testbin_var "$1" EXIT)
    if [ -n "${!out+set}" ]; then printf '%s' "${!out}"; else printf '%s' "${2:-}"; fi
    [ -z "${!err:-}" ] || printf '%s' "${!err}" >&2
    return "${!code:-0}"
}
