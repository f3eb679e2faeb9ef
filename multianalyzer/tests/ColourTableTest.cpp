// The slot colour table against the window's published values.
#include "multianalyzer/core/ColourTable.h"

#include <gtest/gtest.h>

using namespace nimbrel;

TEST(ColourTable, DisplayColoursAreTheDecimalColorRefs)
{
    // COLORREF values as the window's colour table gives them in decimal.
    const ColorRef expected[kSlotCount] = {13000826, 562078, 10356892, 564754, 531358, 10375688};
    for (int i = 0; i < kSlotCount; ++i) {
        const SlotColour& c = slotColour(i);
        EXPECT_EQ(c.display, expected[i]) << c.name;
        // The marks are drawn in the display colour, in blue, green, red order.
        EXPECT_EQ(c.drawing[0], blueOf(c.display)) << c.name;
        EXPECT_EQ(c.drawing[1], greenOf(c.display)) << c.name;
        EXPECT_EQ(c.drawing[2], redOf(c.display)) << c.name;
        EXPECT_EQ(c.drawing[3], 0.0) << c.name;
    }
    EXPECT_EQ(redOf(slotColour(0).display), 122);
    EXPECT_EQ(greenOf(slotColour(0).display), 96);
    EXPECT_EQ(blueOf(slotColour(0).display), 198);
}

TEST(ColourTable, IndexOutOfRangeGivesTheFirstColour)
{
    EXPECT_STREQ(slotColour(-1).name, "purple");
    EXPECT_STREQ(slotColour(6).name, "purple");
    EXPECT_STREQ(slotColour(5).name, "blue");
}
