// The first argument of a Windows command line (WinMain's lpCmdLine, or what
// follows the program's name in GetCommandLineW), split as Windows' C runtime
// splits arguments: blanks
// and tabs separate them outside quotes; a quote opens or closes a quoted part,
// and two quotes inside one stand for one quote; 2n backslashes before a quote
// give n backslashes, 2n + 1 give n and a literal quote; other backslashes are
// themselves ("C:\data\a b.ply" in quotes keeps its backslashes).
#pragma once

#include <string>

// False when the command line holds no argument; "" is an (empty) argument.
template <class Char>
bool firstCommandLineArgument(const Char *commandLine, std::basic_string<Char> *argument) {
  argument->clear();
  if (commandLine == nullptr) return false;
  const Char *p = commandLine;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return false;
  bool quoted = false;
  while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) {
    size_t backslashes = 0;
    while (*p == '\\') {
      ++backslashes;
      ++p;
    }
    if (*p != '"') {
      argument->append(backslashes, '\\');
      if (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) argument->push_back(*p++);
      continue;
    }
    argument->append(backslashes / 2, '\\');
    if (backslashes % 2 == 1) {
      argument->push_back('"');
    } else if (quoted && p[1] == '"') {
      argument->push_back('"');
      ++p;
    } else {
      quoted = !quoted;
    }
    ++p;
  }
  return true;
}

// What follows the program's name in a whole command line (GetCommandLineW): the
// name ends at the next quote when it starts with one, else at the first blank or
// tab; no backslash escapes in it.
template <class Char>
const Char *afterProgramName(const Char *commandLine) {
  if (commandLine == nullptr) return nullptr;
  const Char *p = commandLine;
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  return p;
}
