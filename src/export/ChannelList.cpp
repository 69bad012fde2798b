/*
 * Turns the text of a channel list into a bit mask and an ascending vector of channel numbers.
 * Parse cuts the text at commas, treats each item as a range, checks both ends through
 * ChannelNumber and collects the bits in a local mask. The members are replaced only after the
 * last item has passed, which is why an error return leaves the earlier list in place.
 */
#include "export/ChannelList.h"

#include <cctype>
#include <string_view>

namespace {

std::string_view Trimmed(std::string_view text) {
    // The cast matters: isspace is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

//! A channel number, or -1 for text that is none (digits only: no sign, no hex). The name the
//! exported files give it, D and the number, stands for it as well.
int ChannelNumber(std::string_view text) {
    text = Trimmed(text);
    if (!text.empty() && (text.front() == 'D' || text.front() == 'd')) text.remove_prefix(1);
    // Three digits at most keep value at 999 or below, so the sum cannot overflow. A lone "D" is
    // empty by now and gives -1.
    if (text.empty() || text.size() > 3) return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

ChannelList::ChannelList() {
    for (int channel = 0; channel < CaptureChannels; ++channel) channels_.push_back(channel);
    mask_ = 0xFFFF;
}

std::string ChannelList::Parse(const std::string& text) {
    if (Trimmed(text).empty()) {
        *this = ChannelList();
        return {};
    }
    const std::string range = "0 to " + std::to_string(CaptureChannels - 1);
    uint32_t mask = 0;
    std::string_view rest = text;
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view item = Trimmed(rest.substr(0, comma));
        if (item.empty()) return "--channels " + text + ": an empty item between commas";
        const size_t dash = item.find('-');
        const std::string_view firstText = item.substr(0, dash);
        // A single number becomes a range with equal ends, so "3" takes the same path as "3-3".
        // "5-" leaves an empty last part, which the loop below refuses.
        const std::string_view lastText =
            dash == std::string_view::npos ? item : item.substr(dash + 1);
        for (const std::string_view number : {firstText, lastText}) {
            const int channel = ChannelNumber(number);
            if (channel < 0) {
                return "--channels " + text + ": '" + std::string(Trimmed(number)) +
                       "' is not a channel number (" + range + ")";
            }
            if (channel >= CaptureChannels) {
                return "--channels " + text + ": there is no channel " + std::to_string(channel) +
                       " (channels are " + range + ")";
            }
        }
        const int first = ChannelNumber(firstText);
        const int last = ChannelNumber(lastText);
        if (last < first) {
            return "--channels " + text + ": the range " + std::string(item) +
                   " runs backwards (write " + std::to_string(last) + "-" + std::to_string(first) +
                   ")";
        }
        // Both ends are within 0 to 15 here, so the shift stays inside the mask. Repeats set the
        // same bit again: "8-15,3,0,3" gives 0xFF09, just as "0,3,8-15" does.
        for (int channel = first; channel <= last; ++channel) mask |= 1u << channel;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    channels_.clear();
    for (int channel = 0; channel < CaptureChannels; ++channel)
        if (mask & (1u << channel)) channels_.push_back(channel);
    mask_ = static_cast<uint16_t>(mask);
    return {};
}
