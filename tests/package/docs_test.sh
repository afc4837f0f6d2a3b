#!/usr/bin/env bash
# The manual page and the bash completion against the program itself: every subcommand and
# every option that `mwp1 --help` and `mwp1 SUBCOMMAND --help` list is in the manual page and
# offered by the completion, which offers nothing else; the page has every exit status and the
# host's meanings, and groff finds nothing to warn about. The page is made from the user manual:
# its sections and subsections are the manual's headings, in order, and its tables of exit
# statuses and meanings have a row for each of the manual's.
#   docs_test.sh MWP1 MAN_PAGE COMPLETION MANUAL
set -euo pipefail
mwp1=$1 man=$2 completion=$3 manual=$4
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

subcommands=$("$mwp1" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NF > 1 {print $1}')
[ -n "$subcommands" ] || fail "mwp1 --help lists no subcommand"
options_of() {  # the options in the Options: block of a help, one a line
  "$mwp1" "$@" --help | sed -n '/^Options:/,/^$/p' |
    grep -oE '(^|[ ,])--?[a-zA-Z0-9][a-zA-Z0-9-]*' | tr -d ' ,' | sort -u
}
complete_words() {  # what the completion offers for the words given, the last being completed
  bash -c 'source "$1"; shift; COMP_WORDS=(mwp1 "$@"); COMP_CWORD=$#; _mwp1
           printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sort -u
}
# The page as it reads: "\-" is "-", font changes gone.
page=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$man")
in_page() { grep -qE -- "(^|[^a-zA-Z0-9-])$1([^a-zA-Z0-9-]|$)" <<<"$page"; }

# The help names values with the project's placeholders (FILE, FOLDER, N, ...), never CLI11's
# type names; and every subcommand that reads documents names every Mac wrapper it knows, the
# ones identify's help lists.
wrappers=$("$mwp1" identify --help | sed -n 's/^wrapper is none, \(.*\): .*/\1/p' |
           sed 's/,\| or / /g')
[ -n "$wrappers" ] || fail "identify --help lists no wrapper"
for sub in "" $subcommands; do
  help=$("$mwp1" $sub --help)
  typenames=$(sed -n '/^\(Positionals\|Options\):/,/^$/p' <<<"$help" |
              { grep -owE 'TEXT|INT|UINT|FLOAT|BOOLEAN|CHAR|ENUM|VALUE' || true; } | sort -u |
              tr '\n' ' ')
  [ -z "$typenames" ] || fail "${sub:-mwp1} --help shows the type names $typenames"
  [ -z "$sub" ] && continue
  for wrapper in $wrappers; do
    grep -q "$wrapper" <<<"$help" || fail "$sub --help does not name $wrapper"
  done
done

[ "$(complete_words "")" = "$(sort -u <<<"$subcommands")" ] ||
  fail "completion of subcommands: $(complete_words "" | tr '\n' ' ')"
for sub in "" $subcommands; do
  [ -z "$sub" ] || grep -qx "\.SS $sub" "$man" || fail "manual page: no section for $sub"
  expected=$(options_of $sub | grep -vx -- -h)
  for option in $expected; do
    in_page "$option" || fail "manual page: ${sub:-mwp1} $option"
  done
  offered=$(complete_words $sub -)
  [ "$offered" = "$expected" ] ||
    fail "completion of ${sub:-mwp1} -: offers $(tr '\n' ' ' <<<"$offered"), help lists $(tr '\n' ' ' <<<"$expected")"
done
# bash splits "--filter=PATH" into "--filter" "=" "PATH": the subcommand is still found after
# it, and a path is completed after "=" (the default completion: nothing offered here).
[ "$(complete_words --filter = /x.so te)" = text ] ||
  fail "completion after --filter=PATH: $(complete_words --filter = /x.so te | tr '\n' ' ')"
for words in "--filter =" "--filter = t" "text --report = -"; do
  # shellcheck disable=SC2086 # the words are words
  [ -z "$(complete_words $words)" ] || fail "completion of $words: $(complete_words $words | tr '\n' ' ')"
done
# A folder after -r is one word whatever its name holds, and the prefix typed so far is read
# as the shell reads it, quoted or escaped; files are not offered. (typed|offered, one a field)
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/scratch_folder.sh"
make_scratch_folder completion
folders=$scratch
mkdir "$folders/My Disk" "$folders/My Docs" "$folders/a\\b"
touch "$folders/My File.txt"
while IFS='|' read -r typed expected; do
  offered=$(cd "$folders" && complete_words text -r "$typed" | paste -sd '|')
  [ "$offered" = "$expected" ] || fail "completion of -r $typed: offers ${offered//|/, }"
done <<'CASES'
My|My Disk|My Docs
My\ Di|My Disk
"My Do|My Docs
'My D|My Disk|My Docs
a\\|a\b
"a\\|a\b
CASES
offered=$(cd "$folders" && complete_words text --recursive = 'My\ Do')
[ "$offered" = "My Docs" ] || fail "completion of --recursive=My\\ Do: offers $offered"

for status in 0 1 2; do
  sed -n '/^\.SH EXIT STATUS/,/^\.SH/p' "$man" | grep -qx "\.B $status" || fail "exit status $status"
done
meanings=$(sed -n '/^\.SH THE HOST.S MEANINGS/,/^\.SH/p' "$man")
for routine in OutSpecial OutFormat TabStopInfo OutChar; do
  grep -q "^\.B $routine" <<<"$meanings" || fail "meanings: no row for $routine"
done
# The headings of the manual (## a section, ### a subsection) and those of the page, in order.
manual_headings=$(sed -n -e 's/^## /.SH /p' -e 's/^### /.SS /p' "$manual" | tr -d '`')
page_headings=$(grep -E '^\.S[HS] ' "$man")
[ -n "$manual_headings" ] || fail "the manual $manual has no sections"
[ "$manual_headings" = "$page_headings" ] ||
  fail "the page's headings are not the manual's: $(diff <(echo "$manual_headings") <(echo "$page_headings") | tr '\n' ' ')"
head -n 1 "$man" | grep -q 'from docs/MANUAL\.md' || fail "the page does not say it is made from docs/MANUAL.md"
table_rows() {  # the rows of the manual's table under "## $1", rule and heading left out
  sed -n "/^## $1\$/,/^## /p" "$manual" | grep -E '^\| ' | tail -n +3 | wc -l
}
page_entries() {  # the .TP entries of the page's section $1
  sed -n "/^\.SH $1\$/,/^\.SH /p" "$man" | grep -c '^\.TP$'
}
for section in "EXIT STATUS" "THE HOST'S MEANINGS"; do
  rows=$(table_rows "$section") entries=$(page_entries "$section")
  [ "$rows" -gt 0 ] && [ "$rows" -eq "$entries" ] ||
    fail "$section: $rows rows in the manual, $entries entries in the page"
done
warnings=$(groff -man -ww -z "$man" 2>&1) || fail "groff failed"
[ -z "$warnings" ] || fail "groff: $warnings"
[ "$failures" -eq 0 ] && echo "manual page and completion: $(wc -w <<<"$subcommands") subcommands, every option"
[ "$failures" -eq 0 ]
