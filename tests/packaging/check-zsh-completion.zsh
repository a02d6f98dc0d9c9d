#!/usr/bin/env zsh
# The zsh completion of demoboard-cli: sourced after compinit without a word on standard
# error, it registers itself; autoloaded from the function path by an interactive zsh (run
# under zpty), it lists what it should when Tab is pressed.
#
#   zsh -f check-zsh.zsh COMPLETION_SCRIPT
emulate -L zsh
script=${1:A}
failures=0
fail() { print -ru2 -- "FAIL: $*"; (( failures++ )) }

errors=$(zsh -fc 'autoload -U compinit; compinit -u -D; source $1; print -r -- $_comps[demoboard-cli]' \
    zsh $script 2>&1)
[[ $errors == _demoboard-cli ]] || fail "sourcing $script: $errors"

# The function path holds the script alone, named as zsh's completions are.
dir=$(mktemp -d)
trap 'rm -rf $dir' EXIT
mkdir $dir/functions $dir/files
cp $script $dir/functions/_demoboard-cli
# The files that the file names are completed from.
touch $dir/files/{run.vcd,setup.hex,lab.toml}
cd $dir/files

zmodload zsh/zpty
# What an interactive zsh lists for a line when Tab is pressed after it.
listed() {
  local line=$1 out chunk
  zpty shell zsh -f -i
  zpty -w shell "fpath=($dir/functions \$fpath); autoload -U compinit; compinit -u -D; PS1='> '; print -- RE''ADY"
  zpty -r -m shell out '*READY*'
  zpty -n -w shell "$line"$'\t'
  # Reads until the shell has answered and gone quiet.
  out=''
  local quiet=0
  while (( quiet < 20 )); do
    if zpty -r -t shell chunk; then out+=$chunk; quiet=0; else (( quiet++ )); sleep 0.05; fi
  done
  zpty -d shell
  # Without the terminal's escape sequences.
  print -r -- ${out//$'\e'\[[0-9;?]#[a-zA-Z]/}
}

# Each case: the line, the words its listing must hold and the words it must not.
check() {
  local line=$1 got word
  got=$(listed $line)
  for word in ${(z)2}; do
    [[ $got == *"$word"* ]] || fail "'$line' doesn't list $word: $got"
  done
  for word in ${(z)3}; do
    [[ $got != *"$word"* ]] || fail "'$line' lists $word: $got"
  done
}

check 'demoboard-cli se' 'send serve' 'words decode'
check 'demoboard-cli send --ch' '--chip --channel' '--output'
check 'demoboard-cli send --chip ' 'adf4110 adf4113 trf3270 lmx2326' 'custom'
check 'demoboard-cli words --link ' 'parport virtual gpio: ftdi spidev: mpsse' ''
check 'demoboard-cli decode ' 'run.vcd' 'setup.hex lab.toml'
check 'demoboard-cli diff ' 'run.vcd setup.hex lab.toml' ''
check 'demoboard-cli serve --board lab=' 'lab.toml setup.hex' ''
check 'demoboard-cli serve --board ' '' 'lab.toml'

(( failures == 0 )) || { print -u2 "$failures check(s) failed"; exit 1 }
print "The zsh completion lists what it should."
