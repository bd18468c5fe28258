#include <gtest/gtest.h>
TEST(ChartView, Placeholder) {}
