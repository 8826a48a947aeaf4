// Texts and style sheets of the station's widgets.
#include "menus/form_texts.h"

#include <gtest/gtest.h>

#include <stdexcept>

using station::wall_indicator_style;

namespace {

// Each border is 20px wide and either white or red; "10101" gives white on top and bottom and red
// on right and left, and "1111" makes all four white.
TEST(WallIndicator, BordersFromTheLastFourCharacters) {
    EXPECT_EQ(wall_indicator_style("10101"),
              "border-top:20px solid white;\n"
              "border-right:20px solid red;\n"
              "border-bottom:20px solid white;\n"
              "border-left:20px solid red;\n");
    EXPECT_EQ(wall_indicator_style("1111"),
              "border-top:20px solid white;\nborder-right:20px solid white;\n"
              "border-bottom:20px solid white;\nborder-left:20px solid white;\n");
    // only "1" is open
    EXPECT_EQ(wall_indicator_style("x0x2"),
              "border-top:20px solid red;\nborder-right:20px solid red;\n"
              "border-bottom:20px solid red;\nborder-left:20px solid red;\n");
    // Three characters are too few: the call throws std::invalid_argument instead of returning a
    // style.
    EXPECT_THROW(wall_indicator_style("101"), std::invalid_argument);
}

// EXPECT_STREQ compares the titles' characters, not their addresses, so these constants are
// checked as C strings.
TEST(FormTexts, LimitTitles) {
    EXPECT_STREQ(station::time_limit_title, "达到时间上限");
    EXPECT_STREQ(station::touch_limit_title, "达到碰触上限");
}

}  // namespace
