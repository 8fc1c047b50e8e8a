#!/bin/bash
# The bash completion of sheetmere, driven as readline drives it ('=' splits words).
#   completion_test.sh COMPLETION-FILE PROGRAM-FOLDER
set -u
completion=${1:?completion file}
PATH="$(cd "${2:?folder of sheetmere}" && pwd):$PATH"
failed=0
# shellcheck disable=SC1090
source "$completion"

tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
mkdir sub
touch a.uld b.ula notes.txt book.xlsx old.xls "my orders.uld"

# complete WORD... : the replies for the last word, sorted, separated by blanks.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _sheetmere 2> /dev/null
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ' -
}

check() {
    local expected=$1 got
    shift
    got=$(complete_words "$@")
    if [ "$got" != "$expected" ]; then
        echo "FAILED: completing [$*]: expected [$expected], got [$got]"
        failed=1
    fi
}

# Every argument --help lists is offered as name=.
help=$(sheetmere --help)
all=$(complete_words sheetmere "")
for name in $(sed -n 's/^  \([a-z_]*\)=.*/\1/p' <<<"$help"); do
    grep -qw -- "$name=" <<<"$all" || { echo "FAILED: $name= is not offered"; failed=1; }
done

check "save_session= schema= server= session= sheet= source_sql= sql= sqlite_database=" sheetmere s
check "session=" sheetmere Sess
check "logfile=" sheetmere logf
check "workspace=" sheetmere work
check "--session=" sheetmere --sess
check "--headerstyle= --help" sheetmere --he
check "--version" sheetmere --v
check "-V -h -q" sheetmere -
# A name already given is not offered again.
check "save_session= schema= server= sheet= source_sql= sql= sqlite_database=" sheetmere session = a.uld s
# dbtype= and its values, in any letter case.
check "dbtype=" sheetmere dbt
check "Oracle PostgreSQL SQLite" sheetmere dbtype = ""
check "PostgreSQL" sheetmere dbtype = post
check "SQLite" sheetmere dbtype = sq
check "0 1" sheetmere replace = ""
check "normal sysdba sysoper" sheetmere oracle_mode = ""
check "False True" sheetmere unicode = ""
# The logon names of each database type.
check "database= datecells= dest_sql=" sheetmere dbtype = SQLite d
check "save_session= schema= session= sheet= source_sql= sql= sqlite_database=" sheetmere dbtype = SQLite s
check "" sheetmere dbtype = sqlite user
check "postgres_database= postgres_password= postgres_port= postgres_server= postgres_username=" \
    sheetmere dbtype = PostgreSQL postgres
check "password= port= postgres_database= postgres_password= postgres_port= postgres_server= postgres_username=" \
    sheetmere dbtype = PostgreSQL p
check "oracle_database= oracle_mode= oracle_password= oracle_unicode= oracle_username=" \
    sheetmere dbtype = Oracle oracle
check "" sheetmere dbtype = Oracle postgres
# File names after the arguments that take a file: sessions and workbooks by their kinds.
check "a.uld b.ula my orders.uld sub" sheetmere session = ""
check "a.uld" sheetmere session = a
check "book.xlsx old.xls sub" sheetmere out = ""
check "a.uld b.ula book.xlsx my orders.uld notes.txt old.xls sub" sheetmere logfile = ""
check "notes.txt" sheetmere workspace = n
check "a.uld b.ula book.xlsx my orders.uld notes.txt old.xls sub" sheetmere sqlite_database = ""
check "a.uld b.ula my orders.uld sub" sheetmere --session ""
# Without '=' among the word breaks the whole word is completed.
check "session=a.uld" sheetmere session=a
# Arguments whose value is not a file get no file names.
check "" sheetmere table = ""

[ $failed -eq 0 ] && echo "completion works"
exit $failed
