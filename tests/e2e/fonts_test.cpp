// The Chinese interface as painted: glyphs on the screen, not just text in
// the page.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

struct FontCase {
  const char* name;
  bool refuse_cjk_fonts;  // the installed CJK fonts hidden from the program
};

void PrintTo(const FontCase& c, std::ostream* out) { *out << c.name; }

class Glyphs : public testing::TestWithParam<FontCase> {};

size_t ink(OwnDisplay& own, const Json& box) {
  return own.x->ink(own.window, box["x"], box["y"], box["width"], box["height"]);
}

TEST_P(Glyphs, ChineseTextsHaveInkOnlyWithACjkFont) {
  ProgramOptions options{.probe_script = "glyphs.js"};
  if (GetParam().refuse_cjk_fonts) {
    // The machine's own font set, less every CJK font file.
    std::string config = temp_dir() + "/fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                             "<fontconfig>\n  <include>/etc/fonts/fonts.conf</include>\n"
                             "  <selectfont><rejectfont><glob>*CJK*</glob></rejectfont></selectfont>\n"
                             "</fontconfig>\n";
    options.env.emplace_back("FONTCONFIG_FILE", config);
  }
  OwnDisplay own;
  ASSERT_TRUE(own.start(options));
  auto texts = own.program->report_named("texts");
  ASSERT_TRUE(texts) << own.program->standard_output();

  // The Latin logo shows that the page has been painted at all.
  const Json& latin = (*texts)["latin"];
  ASSERT_TRUE(wait_until([&] { return ink(own, latin) > 0; })) << "nothing painted";

  // A text counts as painted when at least a tenth of its box is ink; drawn
  // glyphs give about a third, missing ones none.
  const bool expected = !GetParam().refuse_cjk_fonts;
  for (const Json& box : (*texts)["chinese"]) {
    size_t area = box["width"].get<size_t>() * box["height"].get<size_t>();
    auto painted = [&] { return ink(own, box) * 10 >= area && area > 0; };
    // With the font, the glyphs may still be on their way to the screen;
    // without it, the painted logo shows that the page has been drawn.
    EXPECT_EQ(expected ? wait_until(painted) : painted(), expected) << box << ": ink " << ink(own, box) << " of " << area;
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, Glyphs,
                         testing::Values(FontCase{"installed", false}, FontCase{"without_cjk", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
