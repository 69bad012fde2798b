#!/usr/bin/env bash
# Checks the C++ files that changed: their names against .clang-tidy's scheme (clang-tidy, with
# a Ninja build's compile_commands.json) and their layout against .clang-format.
# Usage: scripts/check-style.sh [build folder, default build/plain; built with Ninja]
# Changed means: differing between the commit DIGIREC_LINT_BASE (default: the parent of HEAD)
# and the working tree, or new and not ignored. In the first commit every file counts as
# changed; a shallow clone without the parent of HEAD needs DIGIREC_LINT_BASE.
# A header's names are checked in a source file of the build that includes it; a file the build
# does not compile (the Win32 face in a Linux build) has its layout checked only.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
if ! git rev-parse --git-dir >/dev/null 2>&1; then
    echo "check-style: not a git clone, so no change to check" >&2
    exit 0
fi

base=${DIGIREC_LINT_BASE:-}
if [ -z "$base" ]; then
    if git rev-parse -q --verify 'HEAD^1^{commit}' >/dev/null; then
        base=HEAD^1
    elif [ "$(git rev-parse --is-shallow-repository)" = true ]; then
        echo "check-style: this shallow clone lacks the parent of HEAD, so nothing was" \
            "checked; clone deeper or set DIGIREC_LINT_BASE to a commit it has" >&2
        exit 0
    else
        echo "check-style: HEAD is the first commit: every file counts as changed" >&2
        base=$(git hash-object -t tree /dev/null)
    fi
fi
git rev-parse -q --verify "$base^{tree}" >/dev/null ||
    { echo "check-style: DIGIREC_LINT_BASE=$base names no commit here" >&2; exit 1; }
changed=$(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
new=$(git ls-files --others --exclude-standard -- '*.cpp' '*.h')
mapfile -t files < <(printf '%s\n' "$changed" "$new" | sed '/^$/d' | sort -u)
if [ ${#files[@]} -eq 0 ]; then
    echo "check-style: no C++ file changed since $base" >&2
    exit 0
fi

failed=0
echo "check-style: the layout of ${#files[@]} changed files (clang-format)" >&2
clang-format --dry-run --Werror "${files[@]}" || failed=1

# A file as the compiler may name it: src/<layer>/X is also reached through the layer's
# include folder (cmake/Layers.cmake), so it goes by the end of its path that both share.
seen_as() {
    case $1 in
        src/*) echo "${1#src/}" ;;
        *) echo "$1" ;;
    esac
}

# The first line read that ends with /<path> (the build names files by full paths).
first_ending_with() {
    awk -v end="/$1" 'substr($0, length($0) - length(end) + 1) == end { print; exit }'
}

# The sources the build compiles, and for each source the files it includes.
db=$build/compile_commands.json
[ -f "$db" ] || { echo "check-style: no $db: build first" >&2; exit 1; }
build_folder=$(cd "$build" && pwd -P)
compiled=$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" | sort -u)
# A compiler cache with a base folder (ccache's base_dir) names the files relative to the build
# folder: each is made a full path again, without its "..".
deps=$(ninja -C "$build" -t deps | awk -v folder="$build_folder" '
    function full(path,    parts, n, i, kept, k, out) {
        if (substr(path, 1, 1) != "/") path = folder "/" path
        n = split(path, parts, "/")
        k = 0
        for (i = 2; i <= n; i++) {
            if (parts[i] == "" || parts[i] == ".") continue
            if (parts[i] == "..") { if (k > 0) k--; continue }
            kept[++k] = parts[i]
        }
        out = ""
        for (i = 1; i <= k; i++) out = out "/" kept[i]
        return out
    }
    /^[^ ].*: #deps/ { source = ""; next }
    /^    / { path = full(substr($0, 5))
              if (source == "") { source = path; next }
              print source "\t" path }')

# The sources that include the file named, the tree's before those the build generates.
includers_of() {
    awk -F'\t' -v end="/$1" 'substr($2, length($2) - length(end) + 1) == end { print $1 }' \
        <<<"$deps" |
        awk -v generated="$build_folder/" '{ print (index($0, generated) == 1) "\t" $0 }' |
        sort -u | cut -f2-
}

# Each changed file that the build compiles, and the source clang-tidy reads it through: its
# own, or for a header the source beside it of the same name if that includes it, else the
# first of the others. A test's source that the build compiles only in a batch with others
# (DIGIREC_UNITY_TESTS) is read alone, with its batch's command: so it is also seen to compile
# on its own.
declare -A checked_in=()  # source -> the changed files checked in it, as clang-tidy's filter
declare -A batch_of=()    # a source read alone -> the batch the build compiles it in
unchecked=()
tree=$(pwd -P)
for file in "${files[@]}"; do
    name=$(seen_as "$file")
    if [[ $file == *.cpp ]]; then
        source=$(first_ending_with "$file" <<<"$compiled")
        if [ -z "$source" ]; then
            batch=$(includers_of "$name" | head -n 1)
            if [ -n "$batch" ]; then
                source=$tree/$file
                batch_of[$source]=$batch
            fi
        fi
    else
        includers=$(includers_of "$name")
        source=$(first_ending_with "${file%.h}.cpp" <<<"$includers")
        [ -n "$source" ] || source=$(head -n 1 <<<"$includers")
    fi
    if [ -n "$source" ]; then
        checked_in[$source]+="{\"name\":\"$name\"},"
    else
        unchecked+=("$file")
    fi
done
[ ${#unchecked[@]} -eq 0 ] ||
    echo "check-style: not compiled by $build, so names not checked: ${unchecked[*]}" >&2

if [ ${#checked_in[@]} -gt 0 ]; then
    echo "check-style: the names in $((${#files[@]} - ${#unchecked[@]})) changed files," \
        "through ${#checked_in[@]} sources (clang-tidy)" >&2
    log=$(mktemp)
    commands=$build
    if [ ${#batch_of[@]} -gt 0 ]; then
        # The build's commands, and for each source read alone its batch's with the source's
        # name in place of the batch's.
        commands=$(mktemp -d)
        for source in "${!batch_of[@]}"; do printf '%s\t%s\n' "$source" "${batch_of[$source]}"; done |
            /usr/bin/python3 -c '
import json, sys
commands = json.load(open(sys.argv[1]))
by_file = {entry["file"]: entry for entry in commands}
for line in sys.stdin:
    source, batch = line.rstrip("\n").split("\t")
    entry = dict(by_file[batch])
    entry["command"] = entry["command"].replace(batch, source)
    entry["file"] = source
    commands.append(entry)
json.dump(commands, open(sys.argv[2], "w"), indent=0)
' "$db" "$commands/compile_commands.json"
    fi
    trap 'rm -f "$log"; [ "$commands" = "$build" ] || rm -rf "$commands"' EXIT
    # Warnings only in the files each source is read for (clang-tidy matches each name
    # against the end of a path), so each once. Run as sh -c with the build folder, the
    # source and its filter.
    # shellcheck disable=SC2016
    tidy='clang-tidy -p "$0" --quiet --header-filter=".*" --line-filter="$2" \
        --warnings-as-errors="*" --extra-arg=-Wno-error "$1"'
    mapfile -t sources < <(printf '%s\n' "${!checked_in[@]}" | sort)
    for source in "${sources[@]}"; do
        printf '%s\0[%s]\0' "$source" "${checked_in[$source]%,}"
    done | xargs -0 -n 2 -P "$(nproc)" sh -c "$tidy" "$commands" >"$log" 2>&1 || failed=1
    grep -Ev '^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.$' "$log" >&2 || true
fi

[ $failed -eq 0 ] || echo "check-style: FAILED (the names and layout above)" >&2
exit $failed
