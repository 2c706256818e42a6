# bash completion for trelka: commands, the options of each command, recovery
# files after the options, any file after the recovery file.

_trelka() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W 'create trial verify repair list --help --version' -- "$cur"))
    return
  fi
  local options
  case ${COMP_WORDS[1]} in
    c|create|t|trial)
      options='-f -fu -fo -ss -sn -sr -sm -rr -rn -rd -rf -ri -lr -lp -ls -lc -m -c -d -o -in -p2 -uo' ;;
    v|verify) options='-m -vl -vs -vd -ld -d -uo' ;;
    r|repair) options='-lc -m -vl -vs -vd -ld -d -uo -b -br' ;;
    l|list) options='-uo -h' ;;
    *) return ;;
  esac
  # The first word after the options is the recovery file; words after it
  # are input or external files.
  local i recovery=0
  for ((i = 2; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --) recovery=$((i + 1)); break ;;
      -*) ;;
      *) recovery=$i; break ;;
    esac
  done
  if [ "$recovery" -eq 0 ] && [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  compopt -o filenames 2>/dev/null
  if [ "$recovery" -eq 0 ] || [ "$recovery" -eq "$COMP_CWORD" ]; then
    COMPREPLY=($(compgen -f -X '!*.@(pa3|par2|par3|PA3|PAR2|PAR3)' -- "$cur") $(compgen -d -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -F _trelka trelka
