#include <gtest/gtest.h>
#include "console/screen_ops.h"
TEST(Literals, BannerIsGbk) { EXPECT_EQ(console::banner.size(), 82u); }
