// The bounds a shader compile keeps, so that any source (a file the user made, by
// mistake or on purpose) ends in an error message within seconds and a bounded
// amount of memory and stack: the size of each file, how deep and how often
// #include is followed, what the macros expand to, and how deep expressions nest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace glintwork {

constexpr size_t kMaxSourceBytes = size_t{1} << 20;  // one file: 1 MB
constexpr size_t kMaxIncludeDepth = 32;              // #include within #include
constexpr size_t kMaxIncludes = 1000;                // #include directives followed in one compile
constexpr uint64_t kMaxExpandedTokens = 1000000;     // tokens after macro expansion
constexpr int64_t kMaxNesting = 4000;                // ( [ { open at once
constexpr size_t kMaxMacroDepth = 256;               // macros expanding within macros
// The compile runs on a thread of its own with this stack, ample for the nesting
// allowed (a level of parentheses costs glslang's grammar about 2 KB).
constexpr size_t kCompileStackBytes = size_t{256} << 20;

// Reads a shader source file by its host path: only a regular file of at most
// kMaxSourceBytes, opened without waiting (a FIFO is refused, not waited on).
// "" on success, else what is wrong ("the file is not a regular file: it is a pipe").
std::string readSourceFile(const std::string &hostPath, std::string *text);

// The #include names a text asks for, in order (conditionals are not evaluated).
std::vector<std::string> includedNames(const std::string &text);

// What the macros of a compile expand to. Built from every text of the compile
// (the preamble, the main file and each file it may include, whatever the
// conditionals decide), so the estimate is the largest any branch can give.
class ExpansionEstimate {
 public:
  // Adds the #define and #undef directives of a text.
  void addDefinitions(const std::string &text);
  // The tokens `text` expands to, saturated above kMaxExpandedTokens, and the
  // deepest nesting of ( [ { it reaches. False, with `problem` set, when the
  // expansion is too large, nests too deep, or macros expand too deep.
  bool measure(const std::string &text, uint64_t *tokens, std::string *problem);

  struct Token {
    std::string text;
    int line;
  };
  struct Macro {
    bool function = false;
    std::vector<std::string> params;
    std::vector<Token> body;
  };
  // Tokens, change of nesting, and highest nesting above the start.
  struct Summary {
    uint64_t tokens = 0;
    int64_t net = 0;
    int64_t rise = 0;
  };

 private:
  std::map<std::string, Macro> macros_;
  std::map<std::string, Summary> objectMemo_;
  std::map<std::string, Summary> callMemo_;
  std::vector<std::string> active_;
  size_t depth_ = 0;  // sequences being measured within each other
  std::string problem_;
  std::string largestName_;
  uint64_t largestTokens_ = 0;

  struct Item;
  struct Span {
    const Item *first, *last;
  };
  Summary sequence(const Item *first, const Item *last);
  Summary expandObject(const std::string &name);
  Summary expandCall(const std::string &name, const std::vector<Span> &args);
};

}  // namespace glintwork
