#!/usr/bin/env bash
# install_test.sh BUILD: installs BUILD stripped into a temporary prefix and
# checks what a user finds there: a program that passes its self-test, a
# manual page that renders and names every option of the usage text, and a
# bash completion that completes commands, options and recovery files.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
for file in bin/trelka share/man/man1/trelka.1.gz share/bash-completion/completions/trelka \
            share/zsh/vendor-completions/_trelka share/doc/trelka/README.md share/doc/trelka/guide.md; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done

# The stripped program.
trelka=$prefix/bin/trelka
output=$("$trelka") || fail "the self-test exits with $?: $output"
grep -qx "Self-Test: Success" <<<"$output" || fail "stripped program: $output"
version=$("$trelka" --version)
[ "$(wc -l <<<"$version")" -eq 1 ] || fail "--version prints more than one line: $version"

# Every option of the usage text, with the Linux prefix, in the manual page.
manual=$(MANWIDTH=100 man -l "$prefix/share/man/man1/trelka.1.gz" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || fail "man: $(cat "$work/man.err")"
options=$(grep -oE '^ /[a-z0-9]+' <<<"$output" | tr -d ' /')
[ -n "$options" ] || fail "no options in the usage text"
for option in $options; do
  grep -qE -- "(^|[^a-z0-9])-$option([^a-z0-9]|$)" <<<"$manual" || fail "the manual page lacks -$option"
done

# Completion: commands, the command's options, recovery files, then any file.
mkdir "$work/tree"
touch "$work/tree/set.pa3" "$work/tree/old.par2" "$work/tree/photo.jpg"
complete_words() {
  (cd "$work/tree" && bash -c '
    shopt -s extglob
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
    _trelka
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
    _ "$prefix/share/bash-completion/completions/trelka" "$@")
}
expect_completion() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  [ "$got" = "$want" ] || fail "completing '$*': '$got', expected '$want'"
}
expect_completion "repair " trelka rep
expect_completion "-b -br " trelka r -b
expect_completion "old.par2 set.pa3 " trelka v ""
expect_completion "old.par2 set.pa3 " trelka l -h ""
expect_completion "old.par2 photo.jpg set.pa3 " trelka c -rr10 new.pa3 ""
echo "install: ok"
