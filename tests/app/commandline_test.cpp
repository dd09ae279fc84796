// The first argument of a command line, split by Windows' rules.
#include "app/commandline.h"

#include <gtest/gtest.h>

namespace {

// Each case gives a command line, whether an argument is expected, and the expected argument,
// checked under the case's label.
TEST(CommandLine, FirstArgumentIsSplitAsWindowsSplitsIt) {
  struct Case {
    const char *label;
    const char *commandLine;
    bool present;
    const char *argument;
  };
  // Backslashes are literal unless they run up to a quote: 2n of them before a quote give n and
  // the quote opens or closes a quoted part, while 2n + 1 give n and a literal quote.
  const Case cases[] = {
      {"none", "", false, ""},
      {"blanks only", " \t ", false, ""},
      {"plain", "mesh.ply", true, "mesh.ply"},
      {"leading blanks, later arguments", "  \tmesh.ply other.ply", true, "mesh.ply"},
      {"quoted with a blank", "\"my scans\\bunny 2.ply\" x", true, "my scans\\bunny 2.ply"},
      {"quotes around part of it", "\"C:\\my scans\"\\b.ply", true, "C:\\my scans\\b.ply"},
      {"backslashes not before a quote", "a\\\\b\\c", true, "a\\\\b\\c"},
      {"2n backslashes before a quote", "\"a b\\\\\" c", true, "a b\\"},
      {"2n + 1 backslashes before a quote", "a\\\"b", true, "a\"b"},
      {"two quotes inside a quoted part", "\"a\"\"b c\"", true, "a\"b c"},
      {"an empty argument", "\"\" mesh.ply", true, ""},
      {"unclosed quote runs to the end", "\"a b", true, "a b"},
      {"trailing backslash", "dir\\", true, "dir\\"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // The output starts non-empty, so the cases with no argument, which expect an empty string,
    // show that a false result also clears it.
    std::string argument = "left over";
    EXPECT_EQ(firstCommandLineArgument(c.commandLine, &argument), c.present);
    EXPECT_EQ(argument, c.argument);
  }
  // A null command line gives false.
  std::string argument;
  EXPECT_FALSE(firstCommandLineArgument(static_cast<const char *>(nullptr), &argument));
}

// Whole lines as the process receives them: afterProgramName skips the program's name first, and
// the rest is split by the rules above.
TEST(CommandLine, TheWholeLineStartsWithTheProgramsNameWhichHasNoEscapes) {
  struct Case {
    const wchar_t *label;
    const wchar_t *commandLine;
    bool present;
    const wchar_t *argument;
  };
  const Case cases[] = {
      {L"name only", L"glintwork", false, L""},
      {L"name and argument", L"glintwork mesh.ply", true, L"mesh.ply"},
      {L"quoted name with a blank", L"\"C:\\My Apps\\glintwork.exe\" a.ply", true, L"a.ply"},
      {L"a backslash before the name's closing quote is no escape", L"\"C:\\apps\\\" a.ply", true, L"a.ply"},
      {L"quoted name with nothing after it", L"\"glintwork\"", false, L""},
      {L"a name outside UTF-8 and a backslash", L"glintwork \"a\xDCFF\xDC5C b.ply\"", true,
       L"a\xDCFF\xDC5C b.ply"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    std::wstring argument = L"left over";
    // The wide form is checked through the same cases, with the output again starting non-empty.
    EXPECT_EQ(firstCommandLineArgument(afterProgramName(c.commandLine), &argument), c.present);
    EXPECT_EQ(argument, c.argument);
  }
}

}  // namespace
