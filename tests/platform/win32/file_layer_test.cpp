// KERNEL32's files on this host: what each kind of file gives to
// GetFileAttributesW, CreateFileW and GetFileType (as Windows' file system layer
// gives them for a host's files, checked under Wine), that opening a FIFO never
// waits, the C runtime's stream on a handle, compacting the process heap, the
// Windows path of every host name and the command line made of such paths.
#include <windows.h>
#include <io.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kernel32/layer_support.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder under the temp directory. A random number in the name keeps
// concurrent runs from sharing it.
class FileKindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("glintwork-files-" + std::to_string(std::random_device()()));
    // Any leftover folder of the same name is removed first. Otherwise create_directories returns
    // false and the assertion fails.
    fs::remove_all(dir_);
    ASSERT_TRUE(fs::create_directories(dir_));
  }
  void TearDown() override {
    std::error_code ignored;
    // Only the first test creates "readonly". The error_code overload keeps this from throwing
    // when the file is absent.
    fs::permissions(dir_ / "readonly", fs::perms::owner_all, ignored);
    fs::remove_all(dir_);
  }
  // Each byte is widened to one wchar_t. That gives the right Windows name only for ASCII names,
  // and every name the fixture builds is ASCII.
  std::wstring path(const std::string &name) const {
    const std::string p = (dir_ / name).string();
    return std::wstring(p.begin(), p.end());
  }
  fs::path dir_;
};

TEST_F(FileKindTest, EachKindOfFileGivesWhatWindowsGivesForIt) {
  {
    FILE *f = std::fopen((dir_ / "regular").c_str(), "wb");
    std::fputs("ply\n", f);
    std::fclose(f);
  }
  {
    FILE *f = std::fopen((dir_ / "readonly").c_str(), "wb");
    std::fclose(f);
  }
  // With only owner_read left, the file is expected to report FILE_ATTRIBUTE_READONLY as well as
  // ARCHIVE.
  fs::permissions(dir_ / "readonly", fs::perms::owner_read);
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // "zero" is a symlink to a character device, and "link" is a symlink to "regular". Both are
  // expected to look like their targets, not like links.
  fs::create_symlink("/dev/zero", dir_ / "zero");
  fs::create_symlink(dir_ / "regular", dir_ / "link");

  struct Case {
    const char *name;
    // Only the FIFO, the device and the missing paths give INVALID_FILE_ATTRIBUTES. Even so, the
    // FIFO and the device still open, as a pipe and a char file.
    DWORD attributes, attributesError;  // attributesError when INVALID_FILE_ATTRIBUTES
    bool opens;
    DWORD openError, type;
  };
  const Case cases[] = {
      {"regular", FILE_ATTRIBUTE_ARCHIVE, 0, true, 0, FILE_TYPE_DISK},
      {"readonly", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0, true, 0, FILE_TYPE_DISK},
      {"link", FILE_ATTRIBUTE_ARCHIVE, 0, true, 0, FILE_TYPE_DISK},
      {"folder", FILE_ATTRIBUTE_DIRECTORY, 0, false, ERROR_ACCESS_DENIED, 0},
      {"fifo", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_PARAMETER, true, 0, FILE_TYPE_PIPE},
      {"zero", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_PARAMETER, true, 0, FILE_TYPE_CHAR},
      {"missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND, false, ERROR_FILE_NOT_FOUND, 0},
      {"no folder/missing", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, false, ERROR_PATH_NOT_FOUND, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that an error left by the previous case can never match the expected one.
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(path(c.name).c_str()), c.attributes);
    if (c.attributes == INVALID_FILE_ATTRIBUTES) {
      EXPECT_EQ(GetLastError(), c.attributesError);
    }
    HANDLE file = CreateFileW(path(c.name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!c.opens) {
      EXPECT_EQ(file, INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), c.openError);
      continue;
    }
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(file), c.type);
    EXPECT_TRUE(CloseHandle(file));
    // A second close must fail with ERROR_INVALID_HANDLE, which shows the first close really
    // released the handle.
    EXPECT_FALSE(CloseHandle(file)) << "closed once";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // A folder opens with backup semantics, as a disk file.
  HANDLE folder = CreateFileW(path("folder").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(folder), static_cast<DWORD>(FILE_TYPE_DISK));
  CloseHandle(folder);
  // Only reading what exists is supported.
  EXPECT_EQ(CreateFileW(path("new").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(fs::exists(dir_ / "new"));
}

TEST_F(FileKindTest, AStreamOnTheHandleReadsTheFileAndOwnsTheHandle) {
  {
    FILE *f = std::fopen((dir_ / "regular").c_str(), "wb");
    std::fputs("ply\nformat", f);
    std::fclose(f);
  }
  HANDLE file = CreateFileW(path("regular").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // _open_osfhandle takes ownership of the handle. From here on, only fclose on the stream closes
  // it.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  ASSERT_GE(descriptor, 0);
  EXPECT_FALSE(CloseHandle(file)) << "the descriptor owns it now";
  FILE *stream = _fdopen(descriptor, "rb");
  ASSERT_NE(stream, nullptr);
  // fgets stops after the newline, so from "ply\nformat" it reads "ply\n" and leaves "format"
  // unread; 16 bytes is room enough.
  char line[16] = {};
  ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
  EXPECT_STREQ(line, "ply\n");
  std::fclose(stream);
  // After fclose the handle is gone, so handing it over again fails with -1.
  EXPECT_EQ(_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY), -1) << "a handle is taken once";
}

// Reads the second field of /proc/self/statm, the resident pages, and converts it to KB. With
// 4096-byte pages each page is 4 KB. If the file can't be read, resident is -1 and the result is
// negative.
long residentKilobytes() {
  long pages = 0, resident = 0;
  FILE *statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
  if (statm != nullptr) std::fclose(statm);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What a refused file took and freed in small blocks stays with the heap (blocks
// still in use sit between them) until the heap is compacted.
TEST(ProcessHeap, CompactingGivesFreedMemoryBackToTheSystem) {
  // 200000 blocks of 1000 bytes, about 200 MB, are made resident by memset. Freeing 99 of every
  // 100 keeps one live block about every 100 KB. The freed space then lies in holes that cannot be
  // trimmed from the top of the heap.
  std::vector<char *> blocks(200000);
  for (char *&block : blocks) {
    block = static_cast<char *>(std::malloc(1000));
    std::memset(block, 1, 1000);
  }
  for (size_t i = 0; i < blocks.size(); ++i)
    if (i % 100 != 0) std::free(blocks[i]);
  const long before = residentKilobytes();
  EXPECT_NE(HeapCompact(GetProcessHeap(), 0), 0u);
  const long after = residentKilobytes();
  // The test needs at least 100 MB (100 * 1024 KB) returned by the compaction.
  EXPECT_LT(after, before - 100 * 1024) << before << " KB before, " << after << " KB after";
  for (size_t i = 0; i < blocks.size(); i += 100) std::free(blocks[i]);
  // The address of a local vector is not a heap handle, so HeapCompact returns 0 for it.
  EXPECT_EQ(HeapCompact(reinterpret_cast<HANDLE>(&blocks), 0), 0u) << "only the process heap";
}

// Bytes that are not valid UTF-8, and a backslash, map to U+DC00 plus the byte; for example 0x5C
// becomes U+DC5C. That way hostPathOf can tell them apart from the separator and restore the byte.
TEST(FileNames, EveryHostNameHasAWindowsPathThatMapsBackToIt) {
  struct Case {
    const char *label;
    std::string host;
    std::wstring windows;
  };
  const Case cases[] = {
      {"plain", "/tmp/a.ply", L"/tmp/a.ply"},
      {"UTF-8", "/tmp/d\xC3\xA9j\xC3\xA0 \xF0\x9F\x90\x87.ply", L"/tmp/d\u00e9j\u00e0 \U0001F407.ply"},
      {"a backslash in a name", "/tmp/a\\b.ply",
       L"/tmp/a\xDC5C"
       L"b.ply"},
      {"Latin-1 bytes", "/tmp/d\xE9j\xE0.ply", L"/tmp/d\xDCE9j\xDCE0.ply"},
      {"a truncated sequence", "x\xC3", L"x\xDCC3"},
      {"an overlong encoding", "\xC0\xAF", L"\xDCC0\xDCAF"},
      {"an encoded surrogate", "\xED\xB1\x9C", L"\xDCED\xDCB1\xDC9C"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(glintwork::windowsPathOf(c.host), c.windows);
    EXPECT_EQ(glintwork::hostPathOf(c.windows), c.host);
  }
  // Windows' separator is the host's.
  EXPECT_EQ(glintwork::hostPathOf(L"data\\bun_zipper.ply"), "data/bun_zipper.ply");
  // Any bytes at all come back as they were.
  std::mt19937 random(17);
  // 2000 random names of 1 to 12 bytes, each byte from 1 to 255, with slashes replaced. The fixed
  // seed 17 makes a failure reproduce.
  for (int i = 0; i < 2000; ++i) {
    std::string host(1 + random() % 12, '\0');
    for (char &b : host) b = static_cast<char>(1 + random() % 255);
    std::replace(host.begin(), host.end(), '/', 'x');
    ASSERT_EQ(glintwork::hostPathOf(glintwork::windowsPathOf(host)), host);
  }
}

TEST(FileNames, TheCommandLineQuotesTheArgumentsAsWindowsPaths) {
  // The program path has a blank, so it is quoted, and "mesh.ply" stays bare. The backslash and
  // the Latin-1 bytes take their U+DC forms inside the command line.
  char program[] = "/opt/my apps/glintwork";
  char plain[] = "mesh.ply";
  char blank[] = "/tmp/a b\\c.ply";
  char bytes[] = "d\xE9j\xE0.ply";
  char *argv[] = {program, plain, blank, bytes};
  // This sets the string that GetCommandLineW returns, so it must run before the check.
  glintwork::setProgramArguments(4, argv);
  EXPECT_EQ(std::wstring(GetCommandLineW()),
            L"\"/opt/my apps/glintwork\" mesh.ply \"/tmp/a b\xDC5C"
            L"c.ply\" d\xDCE9j\xDCE0.ply");
}

}  // namespace
