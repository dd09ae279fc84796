// KERNEL32's GetFileAttributesExW through the public API, as a program sees it on
// Windows and on the layer: a file's attributes, size and last-write time, a folder,
// a missing file and a missing folder, a rewrite and a rename over the file. Built
// for Windows too and run under Wine (tests/wine).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = fs::temp_directory_path() / "glintwork-file-test";
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "hlsl");
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  static void write(const char *path, const std::string &text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static unsigned long long writeTime(const WIN32_FILE_ATTRIBUTE_DATA &data) {
    return (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
  }
  fs::path previous_, folder_;
};

TEST_F(FileTest, AFileHasItsSizeAndATimeAfter2020AndAFolderIsADirectory) {
  write("hlsl/source.txt", std::string(70000, 'x'));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(L"hlsl\\source.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.nFileSizeLow, 70000u);
  // 1 January 2020 in 100 ns units since 1601.
  EXPECT_GT(writeTime(data), 132223104000000000ULL);

  ASSERT_TRUE(GetFileAttributesExW(L"hlsl", GetFileExInfoStandard, &data));
  EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(FileTest, WhatIsNotThereFailsWithTheErrorOfWhatIsMissing) {
  struct Case {
    const wchar_t *name;
    DWORD error;
  } cases[] = {
      {L"hlsl\\missing.psh", ERROR_FILE_NOT_FOUND},
      {L"missing.psh", ERROR_FILE_NOT_FOUND},
      {L"nofolder\\missing.psh", ERROR_PATH_NOT_FOUND},
  };
  for (const Case &c : cases) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    SetLastError(0);
    EXPECT_FALSE(GetFileAttributesExW(c.name, GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// What a program watching a file sees: a rewrite and a rename of a new file over
// it each give another last-write time or size; reading twice gives the same.
TEST_F(FileTest, ARewriteOrARenameOverTheFileIsSeenInItsTimeOrSize) {
  write("hlsl/watched.psh", "first");
  WIN32_FILE_ATTRIBUTE_DATA before, again, after;
  ASSERT_TRUE(GetFileAttributesExW(L"hlsl\\watched.psh", GetFileExInfoStandard, &before));
  ASSERT_TRUE(GetFileAttributesExW(L"hlsl\\watched.psh", GetFileExInfoStandard, &again));
  EXPECT_EQ(writeTime(before), writeTime(again));

  Sleep(20);
  write("hlsl/watched.psh", "again");
  ASSERT_TRUE(GetFileAttributesExW(L"hlsl\\watched.psh", GetFileExInfoStandard, &after));
  EXPECT_GT(writeTime(after), writeTime(before)) << "rewritten in place, same size";
  EXPECT_EQ(after.nFileSizeLow, 5u);

  before = after;
  Sleep(20);
  write("hlsl/watched.psh.new", "renamed over");
  fs::rename("hlsl/watched.psh.new", "hlsl/watched.psh");  // replaces it, as editors do
  ASSERT_TRUE(GetFileAttributesExW(L"hlsl\\watched.psh", GetFileExInfoStandard, &after));
  EXPECT_GT(writeTime(after), writeTime(before));
  EXPECT_EQ(after.nFileSizeLow, 12u);
}

TEST_F(FileTest, OnlyTheStandardLevelIsKnown) {
  write("plain.txt", "x");
  WIN32_FILE_ATTRIBUTE_DATA data;
  SetLastError(0);
  EXPECT_FALSE(GetFileAttributesExW(L"plain.txt", GetFileExMaxInfoLevel, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
