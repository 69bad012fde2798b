#pragma once

#include <cstdint>
#include <string>
#include <vector>

//! The capture's channels an export keeps, from --channels: numbers and ranges separated by
//! commas ("0-7", "0,3,8-15"). Channel n is bit n of a sample. The channels always come out in
//! ascending order, each once, whatever order the list names them in.
class ChannelList {
public:
    //! Channels in a capture: the bits of a sample.
    static constexpr int CaptureChannels = 16;

    //! All channels.
    ChannelList();

    //! Reads a list. Empty text means all channels. Returns an empty string, or what is wrong
    //! with the text; the list is unchanged then.
    std::string Parse(const std::string& text);

    //! The channels, ascending.
    const std::vector<int>& Channels() const { return channels_; }
    //! Bit n set for each channel n kept.
    uint16_t Mask() const { return mask_; }

private:
    std::vector<int> channels_;
    uint16_t mask_ = 0;
};
