#include <gtest/gtest.h>

#include "frame/VehicleTypePicture.h"

// A model code names its type bare ("TB01"); a model's item text names it in parentheses.
TEST(VehicleTypePicture, BareCodesAndParenthesisedCodesPickTheFirstTypeInTableOrder) {
    struct Case {
        const char* text;
        bool inParentheses;
        int slot;
    } cases[] = {{"RW", false, 18},        {"TF200", false, 21},    {"XTD", false, 20},     {"TB", false, 19},
                 {"MLRB", false, 23},      {"MLTN", false, 22},     {"TBRW", false, 18},    {"HX", false, -1},
                 {"", false, -1},          {"(TB)", false, 19},     {"브라바 TB", true, -1}, {"브라바 (TB)", true, 19},
                 {"(MLTN) (RW)", true, 18}, {"(ML)TN", true, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(VehicleTypePictureSlot(c.text, c.inParentheses), c.slot) << c.text << " " << c.inParentheses;
}
