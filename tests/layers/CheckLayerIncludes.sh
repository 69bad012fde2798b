#!/bin/sh
# Each layer of src/ sees the headers of the layers below it and of no other, as its own
# sources are compiled: asks the compiler, for every layer, which layers' headers an include
# from src/<layer> finds (__has_include searches as #include does), and compares that with the
# arrows below.
# Usage: CheckLayerIncludes.sh <c++ compiler> <src folder> <include table>
# The table has a line per layer built: the layer, then the include folders of its sources,
# each after a |.
set -eu
compiler=$1
src=$2
table=$3

below() {
    case $1 in
        platform | program) ;;
        device | description) echo platform ;;
        capture) echo device description platform ;;
        form) echo capture device description platform ;;
        console | qt | win32) echo form capture device description platform ;;
        export) echo description platform ;;
        commands) echo export description platform ;;
        cli) echo commands export form capture device description platform ;;
        *) return 1 ;;
    esac
}

layers=$(cut -d'|' -f1 "$table" | tr '\n' ' ')
built() {  # the layers named that this build has, sorted, on one line
    for layer in "$@"; do
        case " $layers " in *" $layer "*) echo "$layer" ;; esac
    done | sort | tr '\n' ' '
}

# One header of every layer, to look for.
probe=$(mktemp)
trap 'rm -f "$probe"' EXIT
for layer in $layers; do
    set -- "$src/$layer"/*.h
    header=${1##*/}
    printf '#if __has_include("%s/%s")\nsees %s\n#endif\n' "$layer" "$header" "$layer" >>"$probe"
done

failed=0
while IFS='|' read -r layer folders; do
    arrows=$(below "$layer") || { echo "no arrows given for src/$layer" >&2; failed=1; continue; }
    # The folders as the compiler's -I options, in "$@".
    IFS='|'
    # shellcheck disable=SC2086
    set -- $folders
    unset IFS
    for folder; do
        set -- "$@" "-I$folder"
        shift
    done
    # From src/<layer>, as its own sources are: an include is looked for beside them first.
    seen=$(cd "$src/$layer" && "$compiler" -std=c++20 -E -P -x c++ "$@" - <"$probe" |
        sed -n 's/^sees //p' | sort | tr '\n' ' ')
    # shellcheck disable=SC2086
    expected=$(built "$layer" $arrows)
    if [ "$seen" != "$expected" ]; then
        echo "src/$layer sees the headers of: $seen; it should see those of: $expected" >&2
        failed=1
    fi
done <"$table"
exit $failed
