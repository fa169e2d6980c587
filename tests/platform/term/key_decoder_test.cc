/*
 * Checks how KeyDecoder turns a terminal's raw bytes into key codes. Bytes go in through Feed with
 * a time in milliseconds, and Next gives one key a call, or 0 when none is ready; an unfinished
 * sequence is held until more bytes or the Esc timeout settle it. One table covers whole inputs,
 * single tests cover timing and split input, and a last table covers Classify, which judges bytes
 * without a clock.
 */
#include "platform/term/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/keyboard.h"

namespace twin {
namespace {

// Feeds all bytes at once, then reads keys: first at the same moment, then
// after the Esc timeout has passed.
std::vector<int> DecodeAll(std::string_view bytes, bool utf8 = true) {
  KeyDecoder d(KeyDecoder::Options{50, utf8});
  d.Feed(bytes, 1000);
  std::vector<int> keys;
  // The second round comes exactly 50 ms after the bytes, and reaching the limit is enough. Both
  // rounds fill one list, so the table does not show when a key came; the timing tests below do.
  for (int64_t now : {int64_t{1000}, int64_t{1050}}) {
    while (int k = d.Next(now)) keys.push_back(k);
  }
  // What could not become a key must have been dropped by now, so that it cannot mix with later
  // input.
  EXPECT_FALSE(d.holding());
  return keys;
}

struct SequenceCase {
  const char* name;
  // A std::string of given length can carry the zero byte of Ctrl-Space. Some literals come in two
  // parts because an a right after \xac would be read as one more hex digit.
  std::string bytes;
  // An empty list means that the bytes are used up without giving a key. Text comes out in code
  // page 437: é, C3 A9 in UTF-8, is 0x82.
  std::vector<int> keys;
};

class KeySequenceTest : public testing::TestWithParam<SequenceCase> {};

TEST_P(KeySequenceTest, DecodesToRunTimeCodes) {
  EXPECT_EQ(DecodeAll(GetParam().bytes), GetParam().keys);
}

// In the xterm form a second parameter is the modifier: 2 Shift, 3 Alt, 5 Ctrl; rxvt ends in $ or
// ^ instead. Shift is ignored on cursor and editing keys, so ESC[3;2~ is kDel, but a shifted
// function key gives nothing. At the timeout a bare ESC[ falls apart into Esc and '[', while
// ESC[15; already has parameters and is dropped whole. In ESC[1 ESC[A the second Esc discards the
// broken start, and kUp remains.
INSTANTIATE_TEST_SUITE_P(
    Sequences, KeySequenceTest,
    testing::Values(
        // Plain bytes.
        SequenceCase{"Printable", "aZ9 ~", {'a', 'Z', '9', ' ', '~'}},
        SequenceCase{"EnterCr", "\r", {key::kEnter}}, SequenceCase{"EnterLf", "\n", {key::kEnter}},
        SequenceCase{"Tab", "\t", {key::kTab}},
        SequenceCase{"BackspaceDel127", "\x7f", {key::kBackspace}},
        SequenceCase{"BackspaceCtrlH", "\x08", {key::kBackspace}},
        SequenceCase{"CtrlCIsPgDnAsOnDos", "\x03", {key::kPgDn}},
        SequenceCase{"CtrlSpaceDropped", std::string("\0", 1), {}},
        SequenceCase{"LoneEsc", "\x1b", {key::kEsc}},
        // Cursor keys, normal and application mode.
        SequenceCase{"CsiArrows",
                     "\x1b[A\x1b[B\x1b[C\x1b[D",
                     {key::kUp, key::kDown, key::kRight, key::kLeft}},
        SequenceCase{"Ss3Arrows",
                     "\x1bOA\x1bOB\x1bOC\x1bOD",
                     {key::kUp, key::kDown, key::kRight, key::kLeft}},
        SequenceCase{"ShiftUpIsUp", "\x1b[1;2A", {key::kUp}},
        SequenceCase{"ShiftArrowsRxvt",
                     "\x1b[a\x1b[b\x1b[c\x1b[d",
                     {key::kUp, key::kDown, key::kRight, key::kLeft}},
        SequenceCase{"CtrlUpHasNoCode", "\x1b[1;5A", {}},
        SequenceCase{"AltLeftHasNoCode", "\x1b[1;3D", {}},
        // Home and End in their several forms.
        SequenceCase{"HomeEndCsiLetters", "\x1b[H\x1b[F", {key::kHome, key::kEnd}},
        SequenceCase{"HomeEndSs3", "\x1bOH\x1bOF", {key::kHome, key::kEnd}},
        SequenceCase{"HomeEndVt220", "\x1b[1~\x1b[4~", {key::kHome, key::kEnd}},
        SequenceCase{"HomeEndRxvt", "\x1b[7~\x1b[8~", {key::kHome, key::kEnd}},
        // Editing and paging keys.
        SequenceCase{"InsDel", "\x1b[2~\x1b[3~", {key::kIns, key::kDel}},
        SequenceCase{"PgUpPgDn", "\x1b[5~\x1b[6~", {key::kPgUp, key::kPgDn}},
        SequenceCase{"CtrlPgUpPgDnXterm", "\x1b[5;5~\x1b[6;5~", {key::kCtrlPgUp, key::kCtrlPgDn}},
        SequenceCase{"CtrlPgUpPgDnRxvt", "\x1b[5^\x1b[6^", {key::kCtrlPgUp, key::kCtrlPgDn}},
        SequenceCase{"ShiftPgUpRxvt", "\x1b[5$", {key::kPgUp}},
        SequenceCase{"ShiftDelIsDel", "\x1b[3;2~", {key::kDel}},
        SequenceCase{"CtrlDelHasNoCode", "\x1b[3;5~", {}},
        // Function keys.
        SequenceCase{
            "F1F4Ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {key::kF1, key::kF2, key::kF3, key::kF4}},
        SequenceCase{"F1F5Vt220",
                     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
                     {key::kF1, key::kF2, key::kF3, key::kF4, key::kF5}},
        SequenceCase{"F1F5LinuxConsole",
                     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
                     {key::kF1, key::kF2, key::kF3, key::kF4, key::kF5}},
        SequenceCase{"F6F10",
                     "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                     {key::kF6, key::kF7, key::kF8, key::kF9, key::kF10}},
        SequenceCase{"ShiftF1HasNoCode", "\x1b[1;2P", {}},
        SequenceCase{"ShiftF5HasNoCode", "\x1b[15;2~", {}},
        SequenceCase{"F11F12HaveNoCode", "\x1b[23~\x1b[24~", {}},
        // Keypad in application mode.
        SequenceCase{"KeypadEnterAndDigits", "\x1bOM\x1bOp\x1bOy", {key::kEnter, '0', '9'}},
        // Unknown and private sequences are dropped whole, the next key stays.
        SequenceCase{"ShiftTabDropped", "\x1b[Zx", {'x'}},
        SequenceCase{"UnknownTildeDropped", "\x1b[99~x", {'x'}},
        SequenceCase{"MouseReportDropped", "\x1b[<0;10;5Mx", {'x'}},
        SequenceCase{"FocusEventDropped", "\x1b[Ix", {'x'}},
        SequenceCase{"IntermediateDropped", "\x1b[1 qx", {'x'}},
        SequenceCase{"TooManyParametersDropped", "\x1b[1;2;3Ax", {'x'}},
        SequenceCase{"BrokenByEscKeepsNext", "\x1b[1\x1b[A", {key::kUp}},
        SequenceCase{"UnfinishedSequenceDroppedAfterTimeout", "\x1b[15;", {}},
        // Esc typed ahead of other keys.
        SequenceCase{"EscThenLetter", "\x1bx", {key::kEsc, 'x'}},
        SequenceCase{"EscEsc", "\x1b\x1b", {key::kEsc, key::kEsc}},
        SequenceCase{"EscThenArrow", "\x1b\x1b[A", {key::kEsc, key::kUp}},
        SequenceCase{"EscThenBracketAlone", "\x1b[", {key::kEsc, '['}},
        SequenceCase{"EscThenOAlone", "\x1bO", {key::kEsc, 'O'}},
        SequenceCase{"EscThenOAndNonKey", "\x1bO!", {key::kEsc, 'O', '!'}},
        // Typed UTF-8 becomes code page 437.
        SequenceCase{"Utf8Accents", "\xc3\xa9\xc3\x9c", {0x82, 0x9A}},
        SequenceCase{"Utf8BoxCharacter", "\xe2\x94\x80", {0xC4}},
        SequenceCase{"Utf8CharacterMissingFromCodePageDropped",
                     "\xe2\x82\xac"
                     "a",
                     {'a'}},
        SequenceCase{"Utf8ControlGlyphNotAKey",
                     "\xe2\x98\xba"
                     "a",
                     {'a'}},
        SequenceCase{"Utf8Malformed",
                     "\xc3(\xff"
                     "a",
                     {'(', 'a'}},
        SequenceCase{"Utf8Truncated", "\xe2\x94", {}}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

TEST(KeyDecoderTest, LoneEscWaitsForTheTimeout) {
  KeyDecoder d(KeyDecoder::Options{50, true});
  // Fed at 100 with a limit of 50, the byte may still begin a sequence and is held through 149; at
  // 150, the deadline itself, it becomes Esc. A deadline of -1 means that nothing is held.
  d.Feed("\x1b", 100);
  EXPECT_EQ(d.Next(100), 0);
  EXPECT_EQ(d.Next(149), 0);
  EXPECT_TRUE(d.holding());
  EXPECT_EQ(d.deadline(), 150);
  EXPECT_EQ(d.Next(150), key::kEsc);
  EXPECT_FALSE(d.holding());
  EXPECT_EQ(d.deadline(), -1);
}

TEST(KeyDecoderTest, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder d(KeyDecoder::Options{50, true});
  d.Feed("\x1b[", 100);
  EXPECT_EQ(d.Next(120), 0);
  // Counted from the first bytes the limit would end at 150. These move it to 180, so the call at
  // 170 still waits and the ~ at 175 completes ESC[5;5~.
  d.Feed("5;5", 130);
  EXPECT_EQ(d.Next(170), 0);  // the timeout counts from the last byte
  d.Feed("~", 175);
  EXPECT_EQ(d.Next(175), key::kCtrlPgUp);
}

TEST(KeyDecoderTest, Utf8SplitAcrossReadsIsOneCharacter) {
  KeyDecoder d;
  d.Feed("\xc3", 0);
  // C3 is only the first half of a character, so no key comes yet; A4 completes it to U+00E4.
  EXPECT_EQ(d.Next(0), 0);
  d.Feed("\xa4", 1);
  EXPECT_EQ(d.Next(1), 0x84);  // a with diaeresis
}

TEST(KeyDecoderTest, Latin1WithoutUtf8Locale) {
  // In Latin-1 each byte is a whole character, é and ü. Read as UTF-8, E9 would begin a three-byte
  // character and wait for more.
  EXPECT_EQ(DecodeAll("\xe9\xfc", /*utf8=*/false), (std::vector<int>{0x82, 0x81}));
}

struct ClassifyCase {
  const char* name;
  std::string bytes;
  KeyDecoder::Match match;
  // The bytes to take from the front. It is not checked for kNeedMore, so those rows just hold 0.
  size_t length;
};

class ClassifyTest : public testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTest, TellsWhetherMoreBytesAreNeeded) {
  KeyDecoder::Result r = KeyDecoder::Classify(GetParam().bytes, true);
  EXPECT_EQ(r.match, GetParam().match);
  if (r.match != KeyDecoder::Match::kNeedMore) {
    EXPECT_EQ(r.length, GetParam().length);
  }
}

// The length leaves out what follows: of ESC[6~abc only 4 bytes belong to the key. The endless row
// has no final byte, yet all 2 + 40 = 42 bytes are dropped, so a sequence that never ends is not
// held for ever.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, ClassifyTest,
    testing::Values(ClassifyCase{"Esc", "\x1b", KeyDecoder::Match::kNeedMore, 0},
                    ClassifyCase{"Csi", "\x1b[", KeyDecoder::Match::kNeedMore, 0},
                    ClassifyCase{"CsiParameter", "\x1b[5;", KeyDecoder::Match::kNeedMore, 0},
                    ClassifyCase{"LinuxConsole", "\x1b[[", KeyDecoder::Match::kNeedMore, 0},
                    ClassifyCase{"Ss3", "\x1bO", KeyDecoder::Match::kNeedMore, 0},
                    ClassifyCase{"Utf8Lead", "\xe2\x94", KeyDecoder::Match::kNeedMore, 0},
                    ClassifyCase{"CompleteWithTail", "\x1b[6~abc", KeyDecoder::Match::kKey, 4},
                    ClassifyCase{"UnknownComplete", "\x1b[200~", KeyDecoder::Match::kDrop, 6},
                    ClassifyCase{"Endless", "\x1b[" + std::string(40, '1'),
                                 KeyDecoder::Match::kDrop, 42}),
    [](const testing::TestParamInfo<ClassifyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace twin
