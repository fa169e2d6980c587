/*
 * Checks printer status and screen printing with an ordinary file as the printer. A test changes
 * the environment first, then calls Make to build the DosFs and Printer, and reads the output
 * through Printed, which ends the printer. Status tests compare result codes, and print tests
 * compare exact bytes, with characters in code page 437.
 */
#include "util/printer_fn.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/fs/temp_tree.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"

namespace twin {
namespace {

using testing::TempTree;

class PrinterFnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.SetEnv("TWIN_PRINTER", tree_.Path("out.prn"));
    host_.SetWorkingDirectory(tree_.root());
  }
  // Kept out of SetUp so that a test can change the settings first. Calling it again rebuilds both
  // objects with the new settings.
  void Make() {
    fs_ = std::make_unique<DosFs>(&host_);
    printer_ = std::make_unique<Printer>(fs_.get());
  }
  // Destroys the printer before reading, so that output it still holds can reach the file.
  // printer_ is null afterwards, so this has to be the last use of it.
  std::string Printed() {
    printer_.reset();
    return tree_.Read("out.prn");
  }

  TempTree tree_;
  FaultHost host_{DiskHost()};
  std::unique_ptr<DosFs> fs_;
  std::unique_ptr<Printer> printer_;
};

struct ByteCase {
  std::string name;
  int byte;
  int result;
};

class StatusByteTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(StatusByteTest, TranslatesByExactComparison) {
  EXPECT_EQ(PrinterResultFromStatusByte(GetParam().byte), GetParam().result);
}

// 0x91 is the ready byte 0x90 with one more bit and still gives -1, so bits are not tested one by
// one.
INSTANTIATE_TEST_SUITE_P(
    Bytes, StatusByteTest,
    ::testing::Values(ByteCase{"Ready", 0x90, 0}, ByteCase{"OffLine", 0x18, 1},
                      ByteCase{"SwitchedOff", 0xC8, 2}, ByteCase{"OutOfPaper", 0x38, 3},
                      ByteCase{"NotConnected", 0x30, 4}, ByteCase{"ReadyWithAnotherBit", 0x91, -1},
                      ByteCase{"Zero", 0x00, -1}, ByteCase{"AllBits", 0xFF, -1}),
    [](const ::testing::TestParamInfo<ByteCase>& info) { return info.param.name; });

TEST_F(PrinterFnTest, PrnstatusOfAWritableDestinationIsReady) {
  Make();
  EXPECT_EQ(PRNSTATUS(*printer_), 0);
  EXPECT_EQ(PRNSTATUS(*printer_, 3), 0);
}

TEST_F(PrinterFnTest, PrnstatusOfPortOutsideOneToThreeIsMinusOne) {
  // This setting would report ready, but a port outside 1 to 3 is refused before it counts.
  host_.SetEnv("TWIN_PRINTER_STATUS", "0");
  Make();
  EXPECT_EQ(PRNSTATUS(*printer_, 4), -1);
  EXPECT_EQ(PRNSTATUS(*printer_, 0), -1);
  EXPECT_EQ(PRNSTATUS(*printer_, -1), -1);
}

// A plain 3 is taken as the result code itself, while 0xC8 is a status byte and is translated to
// 2. 0x12 matches no known byte and gives -1.
TEST_F(PrinterFnTest, PrnstatusFromTheSetting) {
  host_.SetEnv("TWIN_PRINTER_STATUS", "3");
  Make();
  EXPECT_EQ(PRNSTATUS(*printer_), 3);
  host_.SetEnv("TWIN_PRINTER_STATUS", "0xC8");
  Make();
  EXPECT_EQ(PRNSTATUS(*printer_), 2);
  host_.SetEnv("TWIN_PRINTER_STATUS", "0x12");
  Make();
  EXPECT_EQ(PRNSTATUS(*printer_), -1);
}

TEST_F(PrinterFnTest, PrnstatusWhenTheDestinationCannotBeReached) {
  // The directory of the file does not exist, which counts as 4, the result for a printer that is
  // not connected.
  host_.SetEnv("TWIN_PRINTER", tree_.Path("gone/out.prn"));
  Make();
  EXPECT_EQ(PRNSTATUS(*printer_), 4);
}

Screen BoxScreen() {
  Screen s;
  // ┌──┐ / │AB│ / └──┘ at the top left, a double line and a shade further on.
  const uint8_t top[] = {218, 196, 196, 191};
  const uint8_t mid[] = {179, 'A', 'B', 179};
  const uint8_t bot[] = {192, 196, 196, 217};
  for (int c = 0; c < 4; ++c) {
    // The middle row has a different attribute, which must leave no trace in the printed text.
    s.Put(0, c, top[c], 0x07);
    s.Put(1, c, mid[c], 0x70);
    s.Put(2, c, bot[c], 0x07);
  }
  s.Put(3, 0, 205, 0x07);
  s.Put(3, 1, 186, 0x07);
  s.Put(3, 2, 178, 0x07);
  s.Put(3, 3, 130, 0x07);  // e acute: not a box character
  // The very last cell, to show that the print reaches the end of the grid.
  s.Put(24, 79, 'Z', 0x07);
  return s;
}

TEST_F(PrinterFnTest, PrtscPrintsTheGridWithTheBoxCharactersAsTheyAre) {
  Make();
  Screen s = BoxScreen();
  ASSERT_TRUE(PRTSC(*printer_, s));
  std::string expected;
  expected += "\r\n\xDA\xC4\xC4\xBF";
  // Split in two because A and B are hex digits and would otherwise be read as part of the \xB3
  // escape.
  expected +=
      "\r\n\xB3"
      "AB\xB3";
  expected += "\r\n\xC0\xC4\xC4\xD9";
  expected += "\r\n\xCD\xBA\xB2\x82";
  // Blank rows print as a bare line end, since trailing blanks are dropped. The last row keeps its
  // 79 blanks because Z follows them.
  for (int r = 4; r < 24; ++r) expected += "\r\n";
  expected += "\r\n" + std::string(79, ' ') + "Z";
  EXPECT_EQ(Printed(), expected);
}

TEST_F(PrinterFnTest, PrtscXlatPrintsPlainAsciiUntilOff) {
  Make();
  Screen s = BoxScreen();
  // Only switches the printer to plain characters. The next call, without a word, does the
  // printing.
  ASSERT_TRUE(PRTSC(*printer_, s, "xlat"));
  ASSERT_TRUE(PRTSC(*printer_, s));
  ASSERT_TRUE(printer_->Eject());
  ASSERT_TRUE(PRTSC(*printer_, s, "OFF"));
  EXPECT_FALSE(printer_->plain_box_chars());
  std::string text = Printed();
  std::string first = text.substr(0, text.find('\f'));
  // Three box rows of six bytes each, with their CR LF, and the four bytes up to "=|" make 22. The
  // shade then becomes #, and the accented letter passes unchanged.
  EXPECT_EQ(first.substr(0, 22), "\r\n+--+\r\n|AB|\r\n+--+\r\n=|");
  EXPECT_EQ(first.substr(22, 2), "#\x82");
}

TEST_F(PrinterFnTest, PrtscSwitchesDoNotPrint) {
  Make();
  Screen s;
  PRTSC(*printer_, s, "xlat");
  PRTSC(*printer_, s, "off");
  // An unknown word is not taken as a request to print either.
  PRTSC(*printer_, s, "unknown");
  EXPECT_FALSE(printer_->job_open());
  EXPECT_EQ(Printed(), "");
}

TEST_F(PrinterFnTest, PrtscNeverSendsAControlCodeFromTheScreen) {
  Make();
  Screen s;
  s.Put(0, 0, 12, 0x07);  // a form feed on a printer
  s.Put(0, 1, 27, 0x07);  // left arrow glyph, ESC on a printer
  s.Put(0, 2, 24, 0x07);  // up arrow glyph
  s.Put(0, 3, 25, 0x07);  // down arrow glyph
  s.Put(0, 4, 'x', 0x07);
  ASSERT_TRUE(PRTSC(*printer_, s));
  std::string text = Printed();
  // CR LF and five cells make seven bytes. Code 12 turns into a blank and the arrows into
  // look-alike characters.
  EXPECT_EQ(text.substr(0, 7), "\r\n <^vx");
  EXPECT_EQ(text.find('\f'), std::string::npos);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

TEST(PlainBoxChar, MapsEveryBoxCharacter) {
  // 179 to 218 is the range of line-drawing characters in code page 437; 245 below lies outside it
  // and is returned as it is.
  for (int ch = 179; ch <= 218; ++ch) {
    uint8_t plain = PlainBoxChar(static_cast<uint8_t>(ch));
    EXPECT_TRUE(plain == '|' || plain == '-' || plain == '=' || plain == '+') << ch;
  }
  EXPECT_EQ(PlainBoxChar('A'), 'A');
  EXPECT_EQ(PlainBoxChar(245), 245);
}

}  // namespace
}  // namespace twin
