// Scoring-point texts of the stand-alone module.

#include <gtest/gtest.h>

#include <stdexcept>

#include "scoring_text.h"

namespace {

// Surrounding parentheses may be missing, unbalanced or doubled. Blanks and tabs may sit around
// the numbers, signs are allowed, and a third number is ignored. An oversized number comes back as
// 1000000000.
TEST(ScoringText, ReadsTheAcceptedForms) {
    struct Case {
        const char* text;
        long long x, y;
    };
    for (const Case& c : {Case{"(3,4)", 3, 4}, Case{"3,4", 3, 4}, Case{"((3,4))", 3, 4},
                          Case{"(3, 4)", 3, 4}, Case{"( 3 ,\t4 )", 3, 4}, Case{"(3,4,9)", 3, 4},
                          Case{"(+3,-4)", 3, -4}, Case{"(0,15", 0, 15}, Case{"12,7)", 12, 7},
                          Case{"(99999999999999999999,1)", 1000000000, 1}}) {
        SCOPED_TRACE(c.text);
        const auto [x, y] = maze::parse_scoring_text(c.text);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(ScoringText, RefusesTextsThatDoNotRead) {
    for (const char* text : {"(3)", "3;4", " (3,4)", "(3,4) ", "", "(,4)", "(3,)", "(a,4)",
                             "(3,4x)", "(3.0,4)", "(-,4)"}) {
        SCOPED_TRACE(text);
        try {
            maze::parse_scoring_text(text);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            // The message must quote the offending text in double quotes.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + text + "\""),
                      std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
