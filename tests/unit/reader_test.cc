// Filled in below.
#include <gtest/gtest.h>
TEST(Placeholder, Builds) {}
