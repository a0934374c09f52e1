/*
 * Feeds small layout texts to core::ParseLayout and checks the form, controls and properties that
 * come out, then the texts it must refuse with LayoutError. Property values stay strings until
 * LayoutInt, LayoutBool or LayoutHexBytes converts them, and those conversions are tested on their
 * own as well.
 */
#include "layout.h"

#include <gtest/gtest.h>

namespace {

TEST(Layout, ReadsObjectsSettingsQuotesAndBlocks) {
  // Mixes what the parser has to accept: a UTF-8 byte order mark, a comment line, a blank line and
  // one CRLF among plain line ends.
  const core::Layout layout = core::ParseLayout(
      "\xEF\xBB\xBF# the window\n"
      "[Form1: TForm1]\r\n"
      "Caption = Setup\n"
      "Font.Height = -11\n"
      "\n"
      "[Label2: TLabel]\n"
      "Caption = \"Adres\xC3\xA1\xC5\x99 um\xC3\xADst\xC4\x9Bn\xC3\xAD\"\n"
      "Hint = \"  padded \"\n"
      "[Image1: TImage]\n"
      "Picture = TBitmap {\n"
      "  42 4D\n"
      "  0a\n"
      "}\n");
  EXPECT_EQ(layout.form.name, L"Form1");
  EXPECT_EQ(layout.form.className, L"TForm1");
  ASSERT_EQ(layout.form.properties.size(), 2u);
  EXPECT_EQ(core::LayoutInt(layout.form.properties[1]), -11);
  ASSERT_EQ(layout.controls.size(), 2u);
  EXPECT_EQ(layout.controls[0].properties[0].value, L"Adres\u00E1\u0159 um\u00EDst\u011Bn\u00ED");
  // Quotes keep the outer blanks of a value.
  EXPECT_EQ(layout.controls[0].properties[1].value, L"  padded ");
  // A block becomes its class name, a colon and its digits run together, with their case kept: 42
  // 4D and 0a give 424D0a.
  EXPECT_EQ(layout.controls[1].properties[0].value, L"TBitmap:424D0a");
  EXPECT_EQ(core::LayoutHexBytes(layout.controls[1].properties[0]),
            (std::vector<unsigned char>{0x42, 0x4D, 0x0A}));
}

TEST(Layout, RefusesWhatItCannotRead) {
  const char* broken[] = {
      "",                                         // no window
      "Caption = Setup\n[Form1: TForm1]\n",       // setting before the window
      "[Form1 TForm1]\n",                         // no colon
      "[Form1: TForm1]\nCaption Setup\n",         // no =
      "[Form1: TForm1]\nCaption = a\nCaption = b\n",  // set twice
      "[Form1: TForm1]\n[A: TLabel]\n[A: TLabel]\n",  // two controls of one name
      "[Form1: TForm1]\nPicture = TBitmap {\n00\n",   // open block
      "[Form1: TForm1]\nCaption = \xC3\n",            // cut UTF-8
      "[Form1: TForm1]\nCaption = \xED\xA0\x80\n",    // encoded surrogate
      "[Form1: TForm1]\n9x = 1\n",                    // bad name
  };
  for (const char* text : broken) EXPECT_THROW(core::ParseLayout(text), core::LayoutError) << text;
}

TEST(Layout, ValueConversionsAreStrict) {
  const auto prop = [](const wchar_t* v) { return core::LayoutProperty{L"X", v, 1}; };
  EXPECT_EQ(core::LayoutInt(prop(L"321")), 321);
  EXPECT_EQ(core::LayoutInt(prop(L"-11")), -11);
  // The first two have no digits, and the last is too large for a 32-bit int.
  for (const wchar_t* bad : {L"", L"-", L"12a", L"1 2", L"9999999999"})
    EXPECT_THROW(core::LayoutInt(prop(bad)), core::LayoutError) << bad;
  EXPECT_TRUE(core::LayoutBool(prop(L"True")));
  EXPECT_FALSE(core::LayoutBool(prop(L"False")));
  // Only the exact spellings True and False count.
  EXPECT_THROW(core::LayoutBool(prop(L"true")), core::LayoutError);
  // Hex digits must come in pairs, and G is not one.
  EXPECT_THROW(core::LayoutHexBytes(prop(L"TBitmap:4")), core::LayoutError);
  EXPECT_THROW(core::LayoutHexBytes(prop(L"TBitmap:4G")), core::LayoutError);
}

}  // namespace
