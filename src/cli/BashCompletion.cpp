#include "cli/BashCompletion.h"

#include "cli/OptionTable.h"

namespace {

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
            if (option.valueName.empty() || option.completion != kind) continue;
            const std::string name(option.longName);
            if (("|" + pattern + "|").find("|" + name + "|") == std::string::npos) {
                pattern += pattern.empty() ? name : "|" + name;
            }
        }
    }
    return pattern.empty() ? "--digirec-none" : pattern;
}

}  // namespace

std::string BashCompletion::Script(const std::vector<std::string>& simulatedSettings) {
    std::string settings;
    for (const std::string& word : simulatedSettings)
        settings += (settings.empty() ? "" : " ") + word;
    std::string commands;
    for (const CommandEntry& command : CommandTable()) {
        commands += (commands.empty() ? "" : " ") + std::string(command.name);
    }
    std::string script = R"(# bash completion for digirec; generated from its table of options.

_digirec() {
    local cur prev command
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=
    (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}
    # "--option=value" is split at "=" by bash: complete the value of the option before it.
    if [[ $cur == "=" ]]; then
        cur=
    elif [[ $prev == "=" ]] && (( COMP_CWORD > 1 )); then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi
    command=${COMP_WORDS[1]}
    COMPREPLY=()
    case $prev in
        --simulate)
            # Comma-separated: complete the last setting, keep those before it.
            local before= last=$cur
            if [[ $cur == *,* ]]; then
                before=${cur%,*},
                last=${cur##*,}
            fi
            local word
            for word in $(compgen -W "@SETTINGS@" -- "$last"); do
                COMPREPLY+=("$before$word")
            done
            [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
            return 0
            ;;
        @FILES@)
            COMPREPLY=($(compgen -f -- "$cur"))
            return 0
            ;;
        @VALUES@)
            return 0
            ;;
    esac
    local options
    case $command in
        verify) options="@VERIFY@" ;;
        export) options="@EXPORT@" ;;
        inspect) options="@INSPECT@" ;;
        help)
            (( COMP_CWORD == 2 )) && COMPREPLY=($(compgen -W "verify export inspect" -- "$cur"))
            return 0
            ;;
        *) options="@RECORD@" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return 0
    fi
    (( COMP_CWORD == 1 )) && COMPREPLY=($(compgen -W "@COMMANDS@" -- "$cur"))
    COMPREPLY+=($(compgen -f -- "$cur"))
    return 0
}
complete -o filenames -F _digirec digirec
)";
    const auto put = [&script](const std::string& mark, const std::string& text) {
        for (size_t at = script.find(mark); at != std::string::npos; at = script.find(mark, at)) {
            script.replace(at, mark.size(), text);
            at += text.size();
        }
    };
    put("@SETTINGS@", settings);
    put("@FILES@", OptionsCompleting(OptionEntry::Completion::File));
    put("@VALUES@", OptionsCompleting(OptionEntry::Completion::None));
    put("@VERIFY@", Words(VerifyOptionTable()));
    put("@EXPORT@", Words(ExportOptionTable()));
    put("@INSPECT@", Words(InspectOptionTable()));
    put("@RECORD@", Words(RecordOptionTable()));
    put("@COMMANDS@", commands);
    return script;
}
