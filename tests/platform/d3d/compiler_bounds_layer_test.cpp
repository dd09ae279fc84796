// The bounds our D3DX layer's compiler keeps: whatever a source is (a file that
// includes itself, macros that double, thousands of nested parentheses, a FIFO or
// a device in place of a file, a file of many megabytes), the compile ends with a
// failure and a message naming what was too much, without a crash, a hang or
// gigabytes of memory. Sources within the bounds still compile.
#include <gtest/gtest.h>

#include <d3dx9.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// Drives the D3DX compile entry points with sources built to cross one bound each, written into a
// fresh temporary directory per test, and checks the HRESULT, the code buffer and the message
// text. The fixture owns one code buffer and one message buffer, released before every compile and
// at teardown, so each check sees only the latest compile. Two helpers build sources whose size
// grows linearly (nested) or doubles per definition (doublingMacros). kMain leaves VALUE for the
// including source to define.
const char kMain[] = "float4 Main(float4 p : POSITION) : POSITION { return p * VALUE; }\n";

class CompilerBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and random suffix keep repeated or parallel runs apart; remove_all first
    // clears any leftover directory, since create_directories returns false when the directory
    // already exists.
    dir_ = fs::temp_directory_path() / (std::string("glintwork-bounds-") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                        "-" + std::to_string(std::random_device()()));
    fs::remove_all(dir_);
    ASSERT_TRUE(fs::create_directories(dir_));
  }
  void TearDown() override {
    release();
    fs::remove_all(dir_);
  }

  std::string host(const std::string &name) const { return (dir_ / name).string(); }
  // Widens one byte to one wchar_t, so the wide path matches the narrow one for ASCII names.
  std::wstring path(const std::string &name) const {
    const std::string p = host(name);
    return std::wstring(p.begin(), p.end());
  }
  void write(const std::string &name, const std::string &text) const { std::ofstream(host(name)) << text; }

  // Releasing first sets both buffers to nullptr, so a failed compile that writes no code leaves
  // code_ null rather than a buffer from the previous case.
  HRESULT compileFile(const std::string &name) {
    release();
    return D3DXCompileShaderFromFileW(path(name).c_str(), nullptr, nullptr, "Main", "vs_2_0", 0, &code_,
                                      &messages_, nullptr);
  }
  // Reads the message buffer as a null-terminated string; with no buffer the result is empty, so
  // every find on it yields npos and the expectation fails.
  std::string messages() const {
    return messages_ ? std::string(static_cast<const char *>(messages_->GetBufferPointer())) : std::string();
  }
  void release() {
    if (code_) code_->Release();
    if (messages_) messages_->Release();
    code_ = messages_ = nullptr;
  }

  fs::path dir_;
  ID3DXBuffer *code_ = nullptr;
  ID3DXBuffer *messages_ = nullptr;
};

// nested(3) gives "float d = (((1.0)));": depth is the number of parenthesis pairs, so 5000 passes
// the 4000-deep bound and 3000 stays within it.
std::string nested(int depth) {
  return "float4 Main(float4 p : POSITION) : POSITION { float d = " + std::string(depth, '(') + "1.0" +
         std::string(depth, ')') + "; return p * d; }\n";
}

// Each A_i is (A_{i-1}+A_{i-1}), so A_n has 4*2^n-3 tokens: A1 has 5, A17 has 524285 (under one
// million), A18 already 1048573, A30 over four billion.
std::string doublingMacros(int count) {
  std::string text = "#define A0 1.0\n";
  for (int i = 1; i <= count; ++i)
    text += "#define A" + std::to_string(i) + " (A" + std::to_string(i - 1) + "+A" + std::to_string(i - 1) +
            ")\n";
  return text + "float4 Main(float4 p : POSITION) : POSITION { return p * A" + std::to_string(count) +
         "; }\n";
}

TEST_F(CompilerBoundsTest, SourcesBeyondABoundFailWithAMessageNamingIt) {
  struct Case {
    const char *label;
    std::vector<std::pair<std::string, std::string>> files;  // the first is compiled
    const char *mentions;
  };
  // The guard empties a.h on its second entry, so the cycle a.h, b.h, a.h ends and the case must
  // compile.
  const std::string guarded = "#ifndef ONCE_A\n#define ONCE_A\n#include \"b.h\"\n#endif\n";
  const Case cases[] = {
      {"a file that includes itself",
       {{"self.vsh", "#include \"self.vsh\"\n#define VALUE 1\n" + std::string(kMain)}},
       "#include nested more than 32 deep (\""},
      {"two headers that include each other",
       {{"main.vsh", "#include \"a.h\"\n#define VALUE 1\n" + std::string(kMain)},
        {"a.h", "#include \"b.h\"\n"},
        {"b.h", "#include \"a.h\"\n"}},
       "includes itself, directly or through others"},
      {"a file that includes itself twice",
       {{"twice.vsh", "#include \"t.h\"\n#define VALUE 1\n" + std::string(kMain)},
        {"t.h", "#include \"t.h\"\n#include \"t.h\"\n"}},
       "more than 1000 #include directives followed"},
      {"thirty doubling macros",
       {{"macros.vsh", doublingMacros(30)}},
       "the source expands to more than 1000000 tokens (macro 'A30' alone expands to more than 1000000)"},
      {"doubling macros in a header",
       {{"main.vsh", "#include \"m.h\"\n#define VALUE A30\n" + std::string(kMain)},
        {"m.h", doublingMacros(30).substr(0, doublingMacros(30).find("float4"))}},
       "expands to more than 1000000 tokens"},
      {"a doubling function-like macro nested thirty deep",
       {{"calls.vsh", "#define D(x) (x+x)\n#define VALUE " +
                          [] {
                            std::string v = "1.0";
                            // After 30 rounds v is D(D(...D(1.0)...)), and each D doubles its
                            // argument, just as A30 does.
                            for (int i = 0; i < 30; ++i) v = "D(" + v + ")";
                            return v;
                          }() +
                          "\n" + kMain}},
       "expands to more than 1000000 tokens"},
      {"a doubling macro passed as an argument",
       {{"passed.vsh", "#define D(x) (x+x)\n#define CALL(f, x) f(x)\n#define VALUE " +
                           [] {
                             std::string v = "1.0";
                             // D is reached only through CALL's parameter f, so the doubling
                             // happens on rescanning after argument substitution rather than in a
                             // direct call.
                             for (int i = 0; i < 30; ++i) v = "CALL(D, " + v + ")";
                             return v;
                           }() +
                           "\n" + kMain}},
       "expands to more than 1000000 tokens"},
      {"5,000 nested parentheses", {{"deep.vsh", nested(5000)}}, "( [ { nest more than 4000 deep (line 1)"},
      {"5,000 nested macro arguments",
       {{"deepargs.vsh", "#define I(x) x\n#define VALUE " +
                             [] {
                               std::string v = "1.0";
                               for (int i = 0; i < 5000; ++i) v = "I(" + v + ")";
                               return v;
                             }() +
                             "\n" + kMain}},
       "nest more than 4000 deep"},
      {"guarded headers that include each other still compile",
       {{"ok.vsh", "#include \"a.h\"\n#define VALUE 1\n" + std::string(kMain)},
        {"a.h", guarded},
        {"b.h", "#ifndef ONCE_B\n#define ONCE_B\n#include \"a.h\"\n#endif\n"}},
       nullptr},
      {"3,000 nested parentheses still compile", {{"deepok.vsh", nested(3000)}}, nullptr},
      {"seventeen doubling macros still compile", {{"fine.vsh", doublingMacros(17)}}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Files stay in dir_ between cases; a later case that reuses a name such as main.vsh or a.h
    // overwrites it before its own compile.
    for (const auto &file : c.files) write(file.first, file.second);
    const HRESULT result = compileFile(c.files[0].first);
    if (c.mentions == nullptr) {
      EXPECT_EQ(result, D3D_OK) << messages();
      EXPECT_NE(code_, nullptr);
      continue;
    }
    EXPECT_TRUE(FAILED(result));
    EXPECT_EQ(code_, nullptr);
    EXPECT_NE(messages().find(c.mentions), std::string::npos) << messages();
    EXPECT_NE(messages().find(": error: "), std::string::npos) << messages();
    // The bound is said, not buried under what follows from it.
    const std::string said = messages();
    // Counting newlines allows the error line and at most one more.
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 2) << said;
  }
}

TEST_F(CompilerBoundsTest, OnlyRegularFilesOfAtMostAMegabyteAreRead) {
  // Opening a FIFO for reading blocks until a writer appears, so the type must be checked before
  // any read for this case to end.
  ASSERT_EQ(mkfifo(host("fifo.vsh").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(host("fifo.h").c_str(), 0600), 0);
  // Reading /dev/zero never reaches an end; the expected message says "device", so the type is
  // judged on the file the link points to.
  fs::create_symlink("/dev/zero", host("zero.vsh"));
  fs::create_symlink("/dev/zero", host("zero.h"));
  fs::create_directory(host("folder.vsh"));
  // Sparse: the sizes cost no disk.
  for (const auto &[name, size] : {std::pair<std::string, off_t>{"large.vsh", (1 << 20) + 1},
                                   std::pair<std::string, off_t>{"huge.vsh", off_t{66} << 20},
                                   std::pair<std::string, off_t>{"large.h", off_t{2} << 20}}) {
    write(name, "");
    // truncate grows the empty file to the given size; 66 << 20 is 69206016, the count the
    // huge.vsh message names.
    ASSERT_EQ(truncate(host(name).c_str(), size), 0);
  }
  write("exact.vsh", std::string(kMain) + "#define VALUE 1\n");
  {
    std::string text = "#define VALUE 1\n" + std::string(kMain);
    // Pads with spaces to exactly 1 << 20 = 1048576 bytes, the largest size allowed, which must
    // still compile.
    text += std::string((1 << 20) - text.size(), ' ');
    write("megabyte.vsh", text);
  }
  // Each header is reached only through an #include, so these cases show the same bounds hold for
  // included files.
  for (const char *header : {"fifo.h", "zero.h", "large.h"})
    write(std::string("inc-") + header + ".vsh",
          std::string("#include \"") + header + "\"\n#define VALUE 1\n" + kMain);

  struct Case {
    const char *name;
    const char *mentions;
  };
  const Case cases[] = {
      {"fifo.vsh", "fifo.vsh: error: the file is not a regular file: it is a pipe"},
      {"zero.vsh", "zero.vsh: error: the file is not a regular file: it is a device"},
      {"folder.vsh", "folder.vsh: error: the file is not a regular file: it is a directory"},
      {"large.vsh",
       "large.vsh: error: the file has 1048577 bytes, more than the 1048576 a shader source may have"},
      {"huge.vsh", "huge.vsh: error: the file has 69206016 bytes, more than the 1048576"},
      {"inc-fifo.h.vsh", "the file is not a regular file: it is a pipe"},
      {"inc-zero.h.vsh", "the file is not a regular file: it is a device"},
      {"inc-large.h.vsh", "the file has 2097152 bytes"},
      {"megabyte.vsh", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const HRESULT result = compileFile(c.name);
    if (c.mentions == nullptr) {
      EXPECT_EQ(result, D3D_OK) << messages();
      continue;
    }
    EXPECT_TRUE(FAILED(result));
    EXPECT_EQ(code_, nullptr);
    EXPECT_NE(messages().find(c.mentions), std::string::npos) << messages();
  }

  // The same bound for a source in memory.
  const std::string large((1 << 20) + 1, ' ');
  // 1048577 spaces, one byte over the bound; for a source in memory the message starts with
  // "memory" where a file name would stand.
  EXPECT_TRUE(FAILED(D3DXCompileShader(large.data(), static_cast<UINT>(large.size()), nullptr, nullptr,
                                       "Main", "vs_2_0", 0, &code_, &messages_, nullptr)));
  EXPECT_NE(messages().find("memory: error: the source has 1048577 bytes"), std::string::npos) << messages();
}

TEST_F(CompilerBoundsTest, TooManyGlobalsForOneDeclarationAreNamed) {
  std::string text;
  // 70000 globals is more than the 65535 words a SPIR-V instruction's 16-bit word count allows, so
  // one declaration listing them all cannot be emitted.
  for (int i = 0; i < 70000; ++i) text += "float g" + std::to_string(i) + ";\n";
  write("globals.vsh", text + "float4 Main(float4 p : POSITION) : POSITION { return p * g0; }\n");
  EXPECT_TRUE(FAILED(compileFile("globals.vsh")));
  EXPECT_EQ(code_, nullptr);
  EXPECT_NE(messages().find("more than one SPIR-V instruction holds"), std::string::npos) << messages();
}

// The caller's stack plays no part: the compile has a stack of its own, so the
// deepest nesting taken compiles even from a thread with a small stack.
void *compileNested(void *result) {
  // 3000 is the deepest nesting the first test expects to compile; no message buffer is requested
  // here.
  const std::string source = nested(3000);
  ID3DXBuffer *code = nullptr;
  *static_cast<HRESULT *>(result) =
      D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, "Main", "vs_2_0",
                        0, &code, nullptr, nullptr);
  if (code) code->Release();
  return nullptr;
}

TEST_F(CompilerBoundsTest, TheDeepestNestingTakenCompilesFromASmallStack) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // A 256 KiB stack, far smaller than a typical main-thread stack, so recursion on the caller's
  // stack at this depth would risk overflowing it.
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  // Preset to E_FAIL so that the expectation fails if the thread never stores a result.
  HRESULT result = E_FAIL;
  ASSERT_EQ(pthread_create(&thread, &attributes, compileNested, &result), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(result, D3D_OK);
}

}  // namespace
