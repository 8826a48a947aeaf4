# Shared by the stand-ins of this folder (sourced, not run).
#
# testbin_log NAME ARGS...: appends one line to the file named by TESTBIN_LOG (nothing
# when it is unset): NAME and each argument, separated by tabs; a backslash, tab, line
# feed or carriage return inside an argument is written as \\, \t, \n or \r.
testbin_log() {
    [ -n "${TESTBIN_LOG:-}" ] || return 0
    local line="" arg
    for arg in "$@"; do
        arg=${arg//\\/\\\\}
        arg=${arg//$'\t'/\\t}
        arg=${arg//$'\n'/\\n}
        arg=${arg//$'\r'/\\r}
        if [ -z "$line" ]; then line=$arg; else line+=$'\t'$arg; fi
    done
    printf '%s\n' "$line" >>"$TESTBIN_LOG"
}

# testbin_candidates: ids of the processes that the stand-in may signal: those that
# descend from TESTBIN_ROOT (never TESTBIN_ROOT itself), without the stand-in and what
# it runs. Nothing at all when TESTBIN_ROOT is unset.
testbin_candidates() {
    [ -n "${TESTBIN_ROOT:-}" ] || return 0
    local -A parent=()
    local dir pid stat rest
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        { read -r stat <"$dir/stat"; } 2>/dev/null || continue
        rest=${stat##*) }
        set -- $rest
        parent[$pid]=$2
    done
    local self=$$ p
    for pid in "${!parent[@]}"; do
        [ "$pid" = "$TESTBIN_ROOT" ] && continue
        p=$pid
        while [ -n "$p" ] && [ "$p" -gt 1 ]; do
            [ "$p" = "$self" ] && break
            if [ "$p" = "$TESTBIN_ROOT" ]; then
                echo "$pid"
                break
            fi
            p=${parent[$p]:-}
        done
    done
}

# testbin_cmdline PID: the command line with its arguments joined by blanks.
testbin_cmdline() {
    local -a args=()
    mapfile -d '' -t args <"/proc/$1/cmdline" 2>/dev/null || return 0
    local IFS=' '
    printf '%s' "${args[*]}"
}

# testbin_signal SPEC: a signal option (9, KILL, SIGKILL) as a name for kill -s.
testbin_signal() {
    local s=${1#SIG}
    case $s in
        [0-9]*) kill -l "$s" 2>/dev/null || echo "$s" ;;
        *) echo "$s" ;;
    esac
}
