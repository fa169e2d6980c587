/*
 * Reads golden files and compares them with what a test produced, or rewrites them when the
 * environment asks for it. A comparison goes through ReadGolden, and a mismatch is reported line
 * by line by Difference. Failures are recorded without ending the test, so a test goes on to its
 * next comparison.
 */
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace twin {
namespace {

namespace fs = std::filesystem;

fs::path GoldenPath(const std::string& file) { return fs::path(TWIN_GOLDEN_DIR) / file; }

// Just the value "1" turns updating on; unset, empty or "0" leaves the files alone.
bool Updating() {
  const char* v = std::getenv("TWIN_UPDATE_GOLDENS");
  return v != nullptr && std::string(v) == "1";
}

// The lines where two texts differ, numbered from 1, for the failure message.
std::string Difference(const std::string& want, const std::string& got) {
  std::istringstream w(want), g(got);
  std::string lw, lg, out;
  // Stops after 199 lines, which bounds the length of the message.
  for (int n = 1; n < 200; ++n) {
    const bool more_w = static_cast<bool>(std::getline(w, lw));
    const bool more_g = static_cast<bool>(std::getline(g, lg));
    if (!more_w && !more_g) break;
    // The shorter text is filled up, so extra lines in the other one still show.
    if (!more_w) lw = "<none>";
    if (!more_g) lg = "<none>";
    if (lw != lg)
      out += "line " + std::to_string(n) + "\n  golden: " + lw + "\n  now:    " + lg + "\n";
  }
  return out;
}

}  // namespace

std::string ReadGolden(const std::string& file) {
  // Binary mode keeps line ends as they are, which the byte for byte comparison needs.
  std::ifstream in(GoldenPath(file), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "no golden file " << GoldenPath(file) << " (TWIN_UPDATE_GOLDENS=1 writes it)";
    return "";
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> GoldenLines(const std::string& file) {
  std::istringstream in(ReadGolden(file));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void ExpectGolden(const std::string& file, const std::string& text) {
  const fs::path path = GoldenPath(file);
  if (Updating()) {
    // Lets a golden file in a new subdirectory be written on its first run.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  const std::string want = ReadGolden(file);
  // A missing file was already reported by ReadGolden, so no second failure follows.
  if (want.empty()) return;
  EXPECT_TRUE(want == text) << "the golden file " << path << " differs:\n"
                            << Difference(want, text)
                            << "(TWIN_UPDATE_GOLDENS=1 rewrites it from what the test sees)";
}

void ExpectGoldenScreen(const std::string& name, const Screen& screen) {
  // A difference in the text does not stop the attributes from being compared.
  ExpectGolden(name + ".txt", screen.ScreenText());
  ExpectGolden(name + ".attr", screen.AttrText());
}

}  // namespace twin
