/*
 * Builds the completion script by filling in a template. The script's logic is fixed text holding
 * marks such as @VERIFY@; Words and OptionsCompleting turn the option tables into word lists and
 * case patterns, and put sets them in place of the marks. Options added to a table thus reach the
 * script without a change here, while the branches for the commands are written out in the
 * template.
 */
#include "cli/BashCompletion.h"

#include "cli/OptionTable.h"

namespace {

// Short and long names parted by single blanks, the form compgen -W splits. The blank after the
// last word is dropped; an empty table gives an empty string.
std::string Words(std::span<const OptionEntry> options) {
    std::string words;
    for (const OptionEntry& option : options) {
        if (!option.shortName.empty()) words.append(option.shortName).append(" ");
        words.append(option.longName).append(" ");
    }
    if (!words.empty()) words.pop_back();
    return words;
}

//! The options of all three tables that take a value the shell completes in kind, as a case
//! pattern ("--vcd|--sr"); one that matches no word when there are none.
std::string OptionsCompleting(OptionEntry::Completion kind) {
    std::string pattern;
    for (const auto table :
         {RecordOptionTable(), VerifyOptionTable(), ExportOptionTable(), InspectOptionTable()}) {
        for (const OptionEntry& option : table) {
            // An option without a value name is a flag: no word after it is its value, so it must
            // not enter a pattern.
            if (option.valueName.empty() || option.completion != kind) continue;
            const std::string name(option.longName);
            // An option may stand in several tables. The bars on both sides make the search match
            // whole names: "--keep" would be found inside "--keep-free", but "|--keep|" is not
            // found in "|--keep-free|".
            if (("|" + pattern + "|").find("|" + name + "|") == std::string::npos) {
                pattern += pattern.empty() ? name : "|" + name;
            }
        }
    }
    // An empty pattern before the ")" would be a syntax error in bash and spoil the whole script.
    return pattern.empty() ? "--digirec-none" : pattern;
}

}  // namespace

std::string BashCompletion::Script(const std::vector<std::string>& simulatedSettings,
                                   const std::vector<std::string>& patterns) {
    const auto joined = [](const auto& words) {
        std::string text;
        // Appended piece by piece: "literal" + std::string trips a false -Wrestrict warning in
        // GCC 12's optimised builds.
        for (const auto& word : words) {
            if (!text.empty()) text += ' ';
            text += word;
        }
        return text;
    };
    std::vector<std::string_view> commandNames;
    for (const CommandEntry& command : CommandTable()) commandNames.push_back(command.name);
    // The helper functions see the locals of _digirec, as bash scopes them dynamically. For
    // "--simulate=pattern=u", prev becomes "--simulate" and cur "pattern=u"; when bash splits at
    // "=", the "pattern=" is then cut from each reply. The --simulate branch comes first because
    // case takes the first match. A new command needs its own branch and a place in the help list,
    // or it gets recording's options. The C++ literal ends at the first closing parenthesis
    // followed directly by a double quote, so the script must not contain that pair.
    std::string script = R"(# bash completion for digirec; generated from its table of options.

# The words as typed, split at blanks only: bash's own words are split at "=" as well, which
# would part "--simulate=pattern=u" from its option and its setting.
_digirec() {
    local line=${COMP_LINE:0:COMP_POINT} words cur prev command
    read -ra words <<<"$line"
    [[ ${#words[@]} -eq 0 || $line == *[[:space:]] ]] && words+=("")
    cur=${words[${#words[@]}-1]}
    prev=
    (( ${#words[@]} > 1 )) && prev=${words[${#words[@]}-2]}
    # "--option=value": complete the value of that option.
    if [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
    fi
    command=${words[1]-}
    COMPREPLY=()
    _digirec_complete
    # bash replaces only what follows the last "=" or ":" of the word (when it splits words
    # there): the replies likewise.
    local breaks=${COMP_WORDBREAKS//[^=:]/}
    if [[ -n $breaks && $cur == *[$breaks]* ]]; then
        local lead=${cur%"${cur##*[$breaks]}"}
        COMPREPLY=("${COMPREPLY[@]#"$lead"}")
    fi
    return 0
}

# COMPREPLY for cur, the word as typed, after prev.
_digirec_complete() {
    case $prev in
        --simulate)
            # Comma-separated: complete the last setting, keep those before it; a pattern=
            # gets the names of the patterns.
            local before= last=$cur word
            if [[ $cur == *,* ]]; then
                before=${cur%,*},
                last=${cur##*,}
            fi
            if [[ $last == pattern=* ]]; then
                for word in $(compgen -W "@PATTERNS@" -- "${last#pattern=}"); do
                    COMPREPLY+=("${before}pattern=$word")
                done
                return
            fi
            for word in $(compgen -W "@SETTINGS@" -- "$last"); do
                COMPREPLY+=("$before$word")
            done
            [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace 2>/dev/null
            return
            ;;
        @FILES@)
            _digirec_files
            return
            ;;
        @VALUES@)
            return
            ;;
    esac
    local options
    case $command in
        verify) options="@VERIFY@" ;;
        export) options="@EXPORT@" ;;
        inspect) options="@INSPECT@" ;;
        compress | decompress) options="@CONVERT@" ;;
        help)
            (( ${#words[@]} == 3 )) && COMPREPLY=($(compgen -W "verify export inspect compress decompress" -- "$cur"))
            return
            ;;
        *) options="@RECORD@" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    (( ${#words[@]} == 2 )) && COMPREPLY=($(compgen -W "@COMMANDS@" -- "$cur"))
    _digirec_files
}

# The files whose names start with cur, one reply each, blanks and all; bash quotes them.
_digirec_files() {
    local file
    compopt -o filenames 2>/dev/null
    while IFS= read -r file; do COMPREPLY+=("$file"); done < <(compgen -f -- "$cur")
}
complete -F _digirec digirec
)";
    const auto put = [&script](const std::string& mark, const std::string& text) {
        // Replaces every occurrence, and goes on behind the inserted text, so that a text
        // containing its own mark cannot loop forever. A text holding a mark that is put later
        // would still have it replaced.
        for (size_t at = script.find(mark); at != std::string::npos; at = script.find(mark, at)) {
            script.replace(at, mark.size(), text);
            at += text.size();
        }
    };
    put("@SETTINGS@", joined(simulatedSettings));
    put("@PATTERNS@", joined(patterns));
    put("@FILES@", OptionsCompleting(OptionEntry::Completion::File));
    // Options with a free value get a branch that replies nothing, so that neither options nor
    // files are offered where the value belongs.
    put("@VALUES@", OptionsCompleting(OptionEntry::Completion::None));
    put("@VERIFY@", Words(VerifyOptionTable()));
    put("@EXPORT@", Words(ExportOptionTable()));
    put("@INSPECT@", Words(InspectOptionTable()));
    put("@CONVERT@", Words(ConvertOptionTable()));
    put("@RECORD@", Words(RecordOptionTable()));
    put("@COMMANDS@", joined(commandNames));
    return script;
}
