/*
 * Checks the code page tables at chosen points, the round trip of the upper half, and the
 * characters a keyboard may or may not produce.
 */
#include "host/cp437.h"

#include <gtest/gtest.h>

namespace zorpy {
namespace {

TEST(Cp437Test, GlyphsAtKnownPoints) {
  const struct {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},   {1, U'☺'},   {2, U'☻'},   {7, U'•'},   {13, U'♪'},
      {26, U'→'},  {31, U'▼'},  {32, U' '},  {'A', U'A'}, {126, U'~'},
      {127, U'⌂'}, {128, U'Ç'}, {155, U'¢'}, {176, U'░'}, {179, U'│'},
      {196, U'─'}, {201, U'╔'}, {205, U'═'}, {219, U'█'}, {224, U'α'},
      {227, U'π'}, {250, U'·'}, {254, U'■'}, {255, U' '},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << "byte " << int{c.byte};
}

TEST(Cp437Test, EveryUpperByteIsTypedBackAsItself) {
  // Stops before 255: its glyph is an ordinary space, which comes back as 32.
  for (int byte = 128; byte < 255; ++byte) {
    std::optional<uint8_t> back = Cp437Byte(Cp437Glyph(static_cast<uint8_t>(byte)));
    // An assertion that ends the test, since the next line reads the value.
    ASSERT_TRUE(back.has_value()) << byte;
    EXPECT_EQ(*back, byte);
  }
}

TEST(Cp437Test, TypedCharacters) {
  EXPECT_EQ(Cp437Byte(U'a'), 'a');
  EXPECT_EQ(Cp437Byte(U' '), ' ');
  EXPECT_EQ(Cp437Byte(U'\r'), '\r');
  EXPECT_EQ(Cp437Byte(U'é'), 130);
  // The no-break space is the one way to type 255, as the table search leaves that entry out.
  EXPECT_EQ(Cp437Byte(U'\u00a0'), 255);
  EXPECT_EQ(Cp437Byte(U'☺'), std::nullopt);  // stands for a control byte
  EXPECT_EQ(Cp437Byte(U'€'), std::nullopt);
  EXPECT_EQ(Cp437Byte(U'中'), std::nullopt);
}

}  // namespace
}  // namespace zorpy
