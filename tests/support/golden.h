// Golden files: whole screens and texts kept under tests/golden, compared
// byte for byte. A screen has two: NAME.txt, its characters as 25 lines of
// UTF-8, and NAME.attr, its attributes as 25 lines of hex digits, so that a
// change of colour shows as plainly as a change of text.
//
// With TWIN_UPDATE_GOLDENS=1 in the environment the files are written from
// what the test sees instead (and the test passes); review the difference
// with git diff before committing it. tests/golden/README.md says how.
#ifndef TWIN_TESTS_SUPPORT_GOLDEN_H_
#define TWIN_TESTS_SUPPORT_GOLDEN_H_

#include <string>
#include <vector>

#include "platform/core/screen.h"

namespace twin {

// The golden file's text; a test failure (and "") when it is missing.
std::string ReadGolden(const std::string& file);

// The golden file's lines, without their line ends.
std::vector<std::string> GoldenLines(const std::string& file);

// Compares the text with the golden file (a name under tests/golden, such
// as "options/opt_sec.txt"), or writes the file when goldens are updated.
void ExpectGolden(const std::string& file, const std::string& text);

// Compares the screen with NAME.txt and NAME.attr.
void ExpectGoldenScreen(const std::string& name, const Screen& screen);

}  // namespace twin

#endif  // TWIN_TESTS_SUPPORT_GOLDEN_H_
