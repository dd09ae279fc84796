// The process entry of a Win32 program on this host: main() hands WinMain the
// program's module handle, no previous instance, the command line after the
// program name and SW_SHOWDEFAULT, and returns WinMain's result as the exit code.
// The command line joins the arguments with blanks, each quoted as Windows' C
// runtime expects to split it again: an argument with a blank, a tab or a quote,
// or an empty one, goes in quotes, its quotes escaped as \" and the backslashes
// before a quote (or before the closing quote) doubled. GetCommandLineW gives the
// same arguments as Windows paths (kernel32's file.cpp), which name every file.
#include "layer_support.h"

#include <string>

namespace {

std::string quoted(const std::string &arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote itself escaped.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + '"';
}

}  // namespace

int main(int argc, char **argv) {
  glintwork::setProgramArguments(argc, argv);
  static std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += quoted(argv[i]);
  }
  return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
