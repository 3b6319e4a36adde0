# bash completion for qk4710
_qk4710()
{
    local cur prev words cword
    _init_completion || return
    local subcommands="ports find write show make monitor watch"
    local sub="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        ports | find | write | show | make | monitor | watch) sub=${words[i]}; break ;;
        esac
    done
    case $prev in
    --port)
        COMPREPLY=($(compgen -W "com1 com2 com3 com4" -- "$cur"))
        [[ $cur == /* ]] && COMPREPLY+=($(compgen -f -- "$cur"))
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
    local common="-v --verbose -q --quiet -h --help"
    case $sub in
    "") COMPREPLY=($(compgen -W "$subcommands --version -h --help" -- "$cur")) ;;
    ports) COMPREPLY=($(compgen -W "--json $common" -- "$cur")) ;;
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
            COMPREPLY=($(compgen -W "--json $common" -- "$cur"))
        else
            _filedir set
        fi ;;
    make)
        COMPREPLY=($(compgen -W "--from --baud --lock --no-lock --delimiter --form --count
            --prefix --postfix --on-remove -o --output $common" -- "$cur")) ;;
    monitor)
        COMPREPLY=($(compgen -W "--port --baud --hex --timestamps --expect --count --duration
            --json $common" -- "$cur")) ;;
    esac
} && complete -F _qk4710 qk4710
