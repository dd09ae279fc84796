// The compile's bounds before glslang sees the source: reading a file (regular,
// not too large, never waiting), the names a text includes, and an estimate of
// what the macros expand to, with the nesting of ( [ { it reaches.
//
// The estimate follows object-like and function-like macros as the preprocessor
// does, with summaries (token count, nesting) in place of the tokens themselves, so
// that thirty macros doubling each other cost thirty small steps, not 2^30
// tokens. An argument that the body calls (a parameter followed by '(') is kept
// as its tokens, so macros passed as arguments are expanded too; a macro that is
// one other name stands for that name. Conditionals are not evaluated: every
// definition counts, the later one of a name replacing the earlier.
#include "source_bounds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace glintwork {

std::string readSourceFile(const std::string &hostPath, std::string *text) {
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? "cannot open the file" : "cannot open the file";
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool directory = S_ISDIR(info.st_mode), pipe = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
    close(fd);
    return std::string("the file is not a regular file") + (directory ? ": it is a directory"
                                                            : pipe    ? ": it is a pipe"
                                                                      : ": it is a device");
  }
  if (static_cast<uint64_t>(info.st_size) > kMaxSourceBytes) {
    close(fd);
    return "the file has " + std::to_string(info.st_size) + " bytes, more than the " +
           std::to_string(kMaxSourceBytes) + " a shader source may have";
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  text->clear();
  char block[65536];
  while (true) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text->append(block, static_cast<size_t>(got));
    // A file that grows while it is read is held to the same bound.
    if (text->size() > kMaxSourceBytes) {
      close(fd);
      return "the file has more than the " + std::to_string(kMaxSourceBytes) +
             " bytes a shader source may have";
    }
  }
  close(fd);
  return "";
}

namespace {

using Token = ExpansionEstimate::Token;
using Summary = ExpansionEstimate::Summary;

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// One logical line of a text (continuations joined), with the number of its first line.
struct Line {
  std::string text;
  int number;
};

// Splits into logical lines and drops comments (a comment is one blank).
std::vector<Line> logicalLines(const std::string &source) {
  std::vector<Line> lines;
  std::string current;
  int number = 1, start = 1;
  bool inBlock = false;
  for (size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (inBlock) {
      if (c == '\n') ++number;
      if (c == '*' && i + 1 < source.size() && source[i + 1] == '/') {
        inBlock = false;
        ++i;
        current += ' ';
      }
      continue;
    }
    if (c == '\\' && i + 1 < source.size() && (source[i + 1] == '\n' || source[i + 1] == '\r')) {
      i += source[i + 1] == '\r' && i + 2 < source.size() && source[i + 2] == '\n' ? 2 : 1;
      ++number;
      continue;
    }
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      while (i + 1 < source.size() && source[i + 1] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
      inBlock = true;
      ++i;
      continue;
    }
    if (c == '\n') {
      lines.push_back({std::move(current), start});
      current.clear();
      start = ++number;
      continue;
    }
    current += c;
  }
  lines.push_back({std::move(current), start});
  return lines;
}

void tokenize(const std::string &text, size_t from, int line, std::vector<Token> *out) {
  size_t i = from;
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (identStart(c)) {
      size_t end = i + 1;
      while (end < text.size() && identChar(text[end])) ++end;
      out->push_back({text.substr(i, end - i), line});
      i = end;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      size_t end = i + 1;
      while (end < text.size() && (identChar(text[end]) || text[end] == '.')) ++end;
      out->push_back({"0", line});
      i = end;
    } else if (c == '"') {
      size_t end = i + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      out->push_back({"\"\"", line});
      i = std::min(end + 1, text.size());
    } else {
      out->push_back({std::string(1, c), line});
      ++i;
    }
  }
}

// The directive of a line ("define", "include"...) and where its operands start;
// "" for a line that is no directive.
std::string directiveOf(const std::string &line, size_t *rest) {
  size_t i = 0;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  if (i >= line.size() || line[i] != '#') return "";
  ++i;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  size_t end = i;
  while (end < line.size() && identChar(line[end])) ++end;
  *rest = end;
  return end > i ? line.substr(i, end - i) : std::string("#");
}

Summary single(const std::string &token) {
  const char c = token.size() == 1 ? token[0] : '\0';
  if (c == '(' || c == '[' || c == '{') return {1, 1, 1};
  if (c == ')' || c == ']' || c == '}') return {1, -1, 0};
  return {1, 0, 0};
}

void append(Summary *to, const Summary &next) {
  to->tokens = std::min(to->tokens + next.tokens, kMaxExpandedTokens + 1);
  to->rise = std::max(to->rise, to->net + next.rise);
  to->net += next.net;
}

}  // namespace

std::vector<std::string> includedNames(const std::string &text) {
  std::vector<std::string> names;
  for (const Line &line : logicalLines(text)) {
    size_t rest = 0;
    if (directiveOf(line.text, &rest) != "include") continue;
    const size_t open = line.text.find_first_of("\"<", rest);
    if (open == std::string::npos) continue;
    const size_t close = line.text.find(line.text[open] == '"' ? '"' : '>', open + 1);
    if (close != std::string::npos) names.push_back(line.text.substr(open + 1, close - open - 1));
  }
  return names;
}

// A token as written, or the summary of an expansion already measured.
struct ExpansionEstimate::Item {
  Token token;
  bool measured = false;
  Summary summary;
};

void ExpansionEstimate::addDefinitions(const std::string &text) {
  for (const Line &line : logicalLines(text)) {
    size_t rest = 0;
    const std::string directive = directiveOf(line.text, &rest);
    if (directive != "define" && directive != "undef") continue;
    size_t i = rest;
    while (i < line.text.size() && std::isspace(static_cast<unsigned char>(line.text[i]))) ++i;
    size_t end = i;
    while (end < line.text.size() && identChar(line.text[end])) ++end;
    if (end == i) continue;
    const std::string name = line.text.substr(i, end - i);
    objectMemo_.clear();
    callMemo_.clear();
    if (directive == "undef") {
      macros_.erase(name);
      continue;
    }
    Macro macro;
    if (end < line.text.size() && line.text[end] == '(') {
      macro.function = true;
      const size_t close = line.text.find(')', end);
      if (close == std::string::npos) continue;
      std::vector<Token> params;
      tokenize(line.text.substr(end + 1, close - end - 1), 0, line.number, &params);
      for (const Token &p : params)
        if (p.text != ",") macro.params.push_back(p.text);
      end = close + 1;
    }
    tokenize(line.text, end, line.number, &macro.body);
    macros_[name] = std::move(macro);
  }
}

ExpansionEstimate::Summary ExpansionEstimate::expandObject(const std::string &name) {
  auto memo = objectMemo_.find(name);
  if (memo != objectMemo_.end()) return memo->second;
  const Macro &macro = macros_.at(name);
  std::vector<Item> items;
  for (const Token &t : macro.body) items.push_back(Item{t, false, {}});
  active_.push_back(name);
  const Summary result = sequence(items.data(), items.data() + items.size());
  active_.pop_back();
  if (problem_.empty()) objectMemo_[name] = result;
  if (result.tokens >= largestTokens_) largestTokens_ = result.tokens, largestName_ = name;
  return result;
}

ExpansionEstimate::Summary ExpansionEstimate::expandCall(const std::string &name,
                                                         const std::vector<Span> &args) {
  const Macro &macro = macros_.at(name);
  // Each argument is expanded on its own before it is put in the body.
  std::vector<Summary> argSummaries;
  std::string key = name;
  for (const Span &arg : args) {
    argSummaries.push_back(sequence(arg.first, arg.last));
    key += "|" + std::to_string(argSummaries.back().tokens) + "," + std::to_string(argSummaries.back().net) +
           "," + std::to_string(argSummaries.back().rise);
    // A short argument is also told apart by its tokens, which the body may call.
    if (arg.last - arg.first <= 8)
      for (const Item *item = arg.first; item != arg.last; ++item)
        key += item->measured ? std::string("~") : " " + item->token.text;
  }
  auto memo = callMemo_.find(key);
  if (memo != callMemo_.end()) return memo->second;
  std::vector<Item> items;
  for (size_t b = 0; b < macro.body.size(); ++b) {
    const Token &t = macro.body[b];
    const auto param = std::find(macro.params.begin(), macro.params.end(), t.text);
    if (param == macro.params.end()) {
      items.push_back(Item{t, false, {}});
      continue;
    }
    const size_t p = static_cast<size_t>(param - macro.params.begin());
    if (p >= args.size()) continue;
    const bool called = b + 1 < macro.body.size() && macro.body[b + 1].text == "(";
    if (called) {
      items.insert(items.end(), args[p].first, args[p].last);
    } else {
      Item measured;
      measured.measured = true;
      measured.summary = argSummaries[p];
      items.push_back(measured);
    }
  }
  active_.push_back(name);
  const Summary result = sequence(items.data(), items.data() + items.size());
  active_.pop_back();
  if (problem_.empty()) callMemo_[key] = result;
  if (result.tokens >= largestTokens_) largestTokens_ = result.tokens, largestName_ = name;
  return result;
}

ExpansionEstimate::Summary ExpansionEstimate::sequence(const Item *first, const Item *last) {
  Summary total;
  const size_t count = static_cast<size_t>(last - first);
  if (active_.size() > kMaxMacroDepth) {
    if (problem_.empty())
      problem_ = "macros expand within each other more than " + std::to_string(kMaxMacroDepth) + " deep";
    return total;
  }
  // Arguments within arguments: each level is also a level of parentheses.
  if (depth_ > static_cast<size_t>(kMaxNesting)) {
    if (problem_.empty())
      problem_ = "( [ { nest more than " + std::to_string(kMaxNesting) + " deep in macro arguments";
    return total;
  }
  struct Level {
    size_t &depth;
    explicit Level(size_t &d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(depth_);
  for (size_t i = 0; i < count && problem_.empty(); ++i) {
    const Item &item = first[i];
    if (item.measured) {
      append(&total, item.summary);
      continue;
    }
    std::string name = item.token.text;
    auto macro = macros_.find(name);
    const bool activeName = std::find(active_.begin(), active_.end(), name) != active_.end();
    // A macro that is one other name stands for that name (a call may follow it).
    while (macro != macros_.end() && !macro->second.function && macro->second.body.size() == 1 &&
           !activeName && macros_.count(macro->second.body[0].text) != 0 &&
           std::find(active_.begin(), active_.end(), macro->second.body[0].text) == active_.end() &&
           macro->second.body[0].text != name) {
      name = macro->second.body[0].text;
      macro = macros_.find(name);
    }
    if (macro == macros_.end() || activeName || !identStart(name[0])) {
      append(&total, single(name));
      continue;
    }
    if (!macro->second.function) {
      append(&total, expandObject(name));
      continue;
    }
    // A function-like macro expands only when a '(' follows; its arguments run to
    // the matching ')', split at the commas outside parentheses.
    if (i + 1 >= count || first[i + 1].measured || first[i + 1].token.text != "(") {
      append(&total, single(name));
      continue;
    }
    std::vector<Span> args{{first + i + 2, first + i + 2}};
    int depth = 0;
    size_t j = i + 2;
    for (; j < count; ++j) {
      const std::string &t = first[j].measured ? std::string() : first[j].token.text;
      if (depth == 0 && t == ")") break;
      if (t == "(") ++depth;
      if (t == ")") --depth;
      if (depth == 0 && t == ",") {
        args.push_back({first + j + 1, first + j + 1});
        continue;
      }
      args.back().last = first + j + 1;
    }
    i = j;  // at the closing ')', or past the end
    append(&total, expandCall(name, args));
  }
  return total;
}

bool ExpansionEstimate::measure(const std::string &text, uint64_t *tokens, std::string *problem) {
  std::vector<Item> items;
  for (const Line &line : logicalLines(text)) {
    size_t rest = 0;
    if (!directiveOf(line.text, &rest).empty()) continue;
    std::vector<Token> lineTokens;
    tokenize(line.text, 0, line.number, &lineTokens);
    for (Token &t : lineTokens) items.push_back(Item{std::move(t), false, {}});
  }
  problem_.clear();
  largestName_.clear();
  largestTokens_ = 0;
  // The nesting is followed item by item, so that the line where it gets too deep
  // can be named.
  Summary total;
  size_t i = 0;
  while (i < items.size() && problem_.empty()) {
    // One statement-sized run at a time: up to the next ';' (or the end).
    size_t end = i;
    while (end < items.size() && items[end].token.text != ";") ++end;
    if (end < items.size()) ++end;
    const Summary part = sequence(items.data() + i, items.data() + end);
    if (total.net + part.rise > kMaxNesting && problem_.empty()) {
      problem_ = "( [ { nest more than " + std::to_string(kMaxNesting) + " deep (line " +
                 std::to_string(items[i].token.line) + ")";
    }
    append(&total, part);
    if (total.tokens > kMaxExpandedTokens && problem_.empty()) {
      problem_ = "the source expands to more than " + std::to_string(kMaxExpandedTokens) + " tokens";
      if (!largestName_.empty() && largestTokens_ > kMaxExpandedTokens / 100)
        problem_ += " (macro '" + largestName_ + "' alone expands to " +
                    (largestTokens_ > kMaxExpandedTokens ? "more than " + std::to_string(kMaxExpandedTokens)
                                                         : std::to_string(largestTokens_)) +
                    ")";
    }
    i = end;
  }
  *tokens = total.tokens;
  *problem = problem_;
  return problem_.empty();
}

}  // namespace glintwork
