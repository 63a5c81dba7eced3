/*
 * Checks the form of 200 generated UUID texts, with lower-case hex digits in groups of 8-4-4-4-12,
 * and that no two are equal.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "util/random/uuid.h"

namespace vantorq {
namespace {

TEST(UuidTest, TextsAreRandomVersion4InCanonicalForm) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string uuid = GenerateUuid();
    ASSERT_EQ(uuid.size(), 36u) << uuid;
    for (std::size_t p = 0; p < uuid.size(); ++p) {
      if (p == 8 || p == 13 || p == 18 || p == 23) {
        EXPECT_EQ(uuid[p], '-') << uuid;
      } else {
        EXPECT_TRUE((uuid[p] >= '0' && uuid[p] <= '9') || (uuid[p] >= 'a' && uuid[p] <= 'f'))
            << uuid;
      }
    }
    EXPECT_EQ(uuid[14], '4') << uuid;
    // The variant's top two bits are 10, which leaves 8, 9, a or b as this digit.
    EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace vantorq
