/*
 * Checks the bytes that a Screen sends through its two kinds of sink, collected in a string by a
 * callback. The terminal sink turns colours into escape sequences and CP437 bytes into UTF-8,
 * while the redirected sink passes text bytes on raw and drops clearing and colours.
 */
#include "platform/console_sinks.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/screen.h"

namespace ranklist::platform {
namespace {

TEST(Cp437, GlyphsOfControlAndBoxBytes) {
  EXPECT_EQ(cp437ToUtf8("\xc4\xc2\xc1\xb3"), "\u2500\u252c\u2534\u2502");
  // The explicit length keeps the leading NUL, which shows as a blank. CR and LF are glyphs here,
  // not line ends.
  EXPECT_EQ(cp437ToUtf8(std::string("\x00\x01\x1b\x0d\x0a\x7f", 6)),
            " \u263a\u2190\u266a\u25d9\u2302");
  EXPECT_EQ(cp437ToUtf8("Az~ \x80\xe1\xff"), "Az~ \u00c7\u00df\u00a0");
}

TEST(ConsoleSinks, TerminalRendersColoursAndGlyphsOnly) {
  std::string out;
  auto sink = makeTerminalSink([&](std::string_view bytes) { out += bytes; });
  Screen screen(sink.get());
  screen.clear();
  screen.setColours(14, 1);
  screen.writeLine("Hi\x1b[2J\xc4");
  screen.setColours(15, 0);
  screen.finish();
  // An escape byte inside the text becomes an arrow, so written text cannot steer the terminal.
  EXPECT_EQ(out,
            "\x1b[0m\x1b[0;37;40m\x1b[2J\x1b[H"
            "\x1b[0;93;44m"
            "Hi\u2190[2J\u2500\r\n"
            "\x1b[0;97;40m"
            "\x1b[0m");
}

TEST(ConsoleSinks, RedirectedWritesRawLinesOnly) {
  std::string out;
  auto sink = makeRedirectedSink([&](std::string_view bytes) { out += bytes; });
  Screen screen(sink.get());
  screen.clear();
  screen.setColours(14, 1);
  screen.writeLine("Hi\x1b\xc4");
  screen.show(std::string(85, 'x'));  // broken after column 80, as on the screen
  screen.finish();
  EXPECT_EQ(out, "Hi\x1b\xc4\r\n" + std::string(80, 'x') + "\r\nxxxxx");
}

TEST(ConsoleSinks, ColourNumbersMapToAnsi) {
  EXPECT_EQ(colourSequence(7, 0), "\x1b[0;37;40m");
  // Blue is 1 and red is 4 in screen numbering, but ANSI has them as 4 and 1, hence 34 and 41.
  // Numbers from 8 up use the bright ranges from 90 and 100.
  EXPECT_EQ(colourSequence(1, 4), "\x1b[0;34;41m");
  EXPECT_EQ(colourSequence(10, 1), "\x1b[0;92;44m");
  EXPECT_EQ(colourSequence(6, 9), "\x1b[0;33;104m");
}

}  // namespace
}  // namespace ranklist::platform
