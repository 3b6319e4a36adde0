# bash completion for qk4710
_qk4710()
{
    local cur prev words cword
    _init_completion || return
    local subcommands="ports find write show make monitor watch record help"
    local sub="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        ports | find | write | show | make | monitor | watch | record | help) sub=${words[i]}; break ;;
        esac
    done
    case $prev in
    --port)
        # The COM numbers and the serial adapters plugged in; any other path (a pty, a link)
        # as a file name. The built-in ports stay out of the list: they are COM numbers.
        local adapters=$(compgen -G "/dev/ttyUSB*"; compgen -G "/dev/ttyACM*";
            compgen -G "/dev/serial/by-id/*")
        local IFS=$'\n' # one answer a line: a path may hold blanks
        COMPREPLY=($(compgen -W $'com1\ncom2\ncom3\ncom4' -- "$cur")
            $(compgen -W "$adapters" -- "$cur"))
        if [[ $cur == */* && ( $cur != /dev/* || $cur == /dev/pts/* ) ]]; then
            COMPREPLY+=($(compgen -f -- "$cur"))
        fi
        return ;;
    --baud)
        COMPREPLY=($(compgen -W "9600 300 600 1200 2400 4800 19200 38400 57600 115200" -- "$cur"))
        return ;;
    --delimiter)
        COMPREPLY=($(compgen -W "crlf cr lf tab" -- "$cur"))
        return ;;
    --form)
        COMPREPLY=($(compgen -W "$(seq 0 15)" -- "$cur"))
        return ;;
    --count)
        [[ $sub == make ]] && COMPREPLY=($(compgen -W "$(seq 1 16)" -- "$cur"))
        return ;;
    --from | --expect | -o | --output)
        _filedir set
        return ;;
    --prefix | --postfix | --on-remove | --duration | --retries)
        return ;;
    --record)
        COMPREPLY=($(compgen -W "off" -- "$cur"))
        [[ $cur != p* ]] && _filedir sqlite
        return ;;
    --by)
        COMPREPLY=($(compgen -W "day hour station batch status" -- "$cur"))
        return ;;
    --since | --until)
        COMPREPLY=($(compgen -W "today 1h 8h 1d 7d" -- "$cur"))
        return ;;
    --status)
        COMPREPLY=($(compgen -W "ok no-ack not-confirmed serial-error not-found interrupted" \
            -- "$cur"))
        return ;;
    --station | --operator | --batch | --limit)
        return ;;
    esac
    if [[ $sub == help ]]; then
        COMPREPLY=($(compgen -W "ports find write show make monitor watch record" -- "$cur"))
        return
    fi
    local quiet="-q --quiet -h --help" common="-v --verbose -q --quiet -h --help"
    local recording="--record --station --operator --batch"
    case $sub in
    "") COMPREPLY=($(compgen -W "$subcommands --version -h --help" -- "$cur")) ;;
    ports) COMPREPLY=($(compgen -W "--json $quiet" -- "$cur")) ;;
    find) COMPREPLY=($(compgen -W "--port --baud --all --json $common" -- "$cur")) ;;
    write)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--port --baud --all --retries --json $recording $common" \
                -- "$cur"))
        else
            _filedir set
        fi ;;
    watch)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--port --json $recording $common" -- "$cur"))
        else
            _filedir set
        fi ;;
    show)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--json $quiet" -- "$cur"))
        else
            _filedir set
        fi ;;
    make)
        COMPREPLY=($(compgen -W "--from --baud --lock --no-lock --delimiter --form --count
            --prefix --postfix --on-remove -o --output $quiet" -- "$cur")) ;;
    monitor)
        COMPREPLY=($(compgen -W "--port --baud --hex --timestamps --expect --count --duration
            --reconnect --json $common" -- "$cur")) ;;
    record)
        local action="" j
        for ((j = i + 1; j < cword; j++)); do
            case ${words[j]} in
            list | summary | forward | where) action=${words[j]}; break ;;
            esac
        done
        case $action in
        "") COMPREPLY=($(compgen -W "list summary forward where -h --help" -- "$cur")) ;;
        list) COMPREPLY=($(compgen -W "--record --since --until --status --batch --station
            --limit --json --csv -h --help" -- "$cur")) ;;
        summary) COMPREPLY=($(compgen -W "--record --since --by --json -h --help" -- "$cur")) ;;
        *) COMPREPLY=($(compgen -W "--record -h --help" -- "$cur")) ;;
        esac ;;
    esac
} && complete -F _qk4710 qk4710
