# bash completion for qk4710
_qk4710()
{
    local cur prev words cword
    _init_completion || return
    local subcommands="ports find write show make monitor watch help"
    local sub="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        ports | find | write | show | make | monitor | watch | help) sub=${words[i]}; break ;;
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
    esac
    if [[ $sub == help ]]; then
        COMPREPLY=($(compgen -W "ports find write show make monitor watch" -- "$cur"))
        return
    fi
    local quiet="-q --quiet -h --help" common="-v --verbose -q --quiet -h --help"
    case $sub in
    "") COMPREPLY=($(compgen -W "$subcommands --version -h --help" -- "$cur")) ;;
    ports) COMPREPLY=($(compgen -W "--json $quiet" -- "$cur")) ;;
    find) COMPREPLY=($(compgen -W "--port --baud --all --json $common" -- "$cur")) ;;
    write)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--port --baud --all --retries --json $common" -- "$cur"))
        else
            _filedir set
        fi ;;
    watch)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--port --json $common" -- "$cur"))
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
    esac
} && complete -F _qk4710 qk4710
