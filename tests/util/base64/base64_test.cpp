#include "util/base64/base64.h"

#include <gtest/gtest.h>

#include <array>

namespace vantorq {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Base64Encode, ThirtyTwoZeroBytes) {
  std::array<std::uint8_t, 32> zeros{};
  EXPECT_EQ(Base64Encode(zeros.data()), std::string(43, 'A') + "=");
}

TEST(Base64Encode, EveryValueRoundTripsAndEndsWithOneFill) {
  std::array<std::uint8_t, 32> bytes{};
  for (int start = 0; start < 256; start += 32) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(start + i);
    std::string text = Base64Encode(bytes.data());
    ASSERT_EQ(text.size(), 44u);
    EXPECT_EQ(text.back(), '=');
    EXPECT_NE(text[42], '=');
    EXPECT_EQ(Base64Decode(text), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
}

TEST(Base64Encode, MatchesKnownDigestText) {
  // SHA-256 of the empty input, a widely published value.
  const std::array<std::uint8_t, 32> digest = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14,
                                               0x9a, 0xfb, 0xf4, 0xc8, 0x99, 0x6f, 0xb9, 0x24,
                                               0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b, 0x93, 0x4c,
                                               0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55};
  EXPECT_EQ(Base64Encode(digest.data()), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
}

TEST(Base64Decode, Cases) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
      {"Zm9vYg", "foob"},    // two leftover characters without fill
      {"Zm9vYmE", "fooba"},  // three leftover characters without fill
      {"Zm9vY", "foo"},      // one leftover character gives nothing
      {"Zm9v Zm9v", "foo"},  // a blank ends the text
      {"=Zm9v", ""},         // a leading fill gives nothing
      {"*Zm9v", ""},         // so does a foreign character
      {"Zm9v=Zm9v", "foo"},  // the rest after a fill is ignored
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Decode(c.text), Bytes(c.bytes)) << "text: '" << c.text << "'";
  }
}

}  // namespace
}  // namespace vantorq
