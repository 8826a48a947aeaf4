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

testbin_answer() {
    local out err code
    out=$(testbin_var "$1" STDOUT)
    err=$(testbin_var "$1" STDERR)
    code=$(testbin_var "$1" EXIT)
    if [ -n "${!out+set}" ]; then printf '%s' "${!out}"; else printf '%s' "${2:-}"; fi
    [ -z "${!err:-}" ] || printf '%s' "${!err}" >&2
    return "${!code:-0}"
}
