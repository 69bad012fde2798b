/*
 * Parses --channels texts into a ChannelList and checks both forms of the result: the channel
 * numbers in ascending order and a 16-bit mask. Parse returns an empty string when it takes the
 * text and a message when it refuses it. A refused text must leave the channels of the Parse
 * before it in place.
 */
#include "export/ChannelList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ChannelList, ReadsNumbersAndRangesIntoAscendingChannels) {
    struct Case {
        const char* text;
        std::vector<int> channels;
        uint16_t mask;
    };
    // In the mask, bit n stands for channel n: 0,3,8-15 sets bits 0 and 3 (0x0009) and bits 8 to
    // 15 (0xFF00), together 0xFF09. An empty text selects all 16 channels.
    const Case cases[] = {
        {"", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 0xFFFF},
        {"0-7", {0, 1, 2, 3, 4, 5, 6, 7}, 0x00FF},
        {"0,3,8-15", {0, 3, 8, 9, 10, 11, 12, 13, 14, 15}, 0xFF09},
        {"15", {15}, 0x8000},
        {"5-5", {5}, 0x0020},
        // Order and repeats in the list do not matter: channels keep their own order.
        {"9,2,2,0-1", {0, 1, 2, 9}, 0x0207},
        {" 1 , 4 - 6 ", {1, 4, 5, 6}, 0x0072},
        // By the names the exported files give them.
        {"D0,D3-D5", {0, 3, 4, 5}, 0x0039},
        {"d15", {15}, 0x8000},
        {"D2-7,9", {2, 3, 4, 5, 6, 7, 9}, 0x02FC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ChannelList list;
        EXPECT_EQ(list.Parse(c.text), "");
        EXPECT_EQ(list.Channels(), c.channels);
        EXPECT_EQ(list.Mask(), c.mask);
    }
}

TEST(ChannelList, SaysWhatIsWrongAndKeepsItsChannels) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"16", "there is no channel 16 (channels are 0 to 15)"},
        {"0-16", "there is no channel 16"},
        {"7-0", "the range 7-0 runs backwards (write 0-7)"},
        {"0,,3", "an empty item between commas"},
        {"3,", "an empty item between commas"},
        {"a", "'a' is not a channel number (0 to 15)"},
        {"-1", "'' is not a channel number"},
        {"0-", "'' is not a channel number"},
        {"1-2-3", "'2-3' is not a channel number"},
        {"0x3", "'0x3' is not a channel number"},
        {"1000", "'1000' is not a channel number"},
        {"D16", "there is no channel 16"},
        {"DD1", "'DD1' is not a channel number"},
        {"D", "'D' is not a channel number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ChannelList list;
        // Starts from 0-3 rather than from a new list, so that falling back to all channels, or
        // keeping the part read before the error, such as the 0 of 0,,3, would show.
        ASSERT_EQ(list.Parse("0-3"), "");
        const std::string problem = list.Parse(c.text);
        EXPECT_NE(problem.find(std::string("--channels ") + c.text + ": "), std::string::npos)
            << problem;
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        EXPECT_EQ(list.Channels(), (std::vector<int>{0, 1, 2, 3}));
    }
}
