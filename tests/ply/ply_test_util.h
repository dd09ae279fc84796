// Fixtures for the PLY reader tests: streams holding bytes the test writes, and
// a reader opened on them that cleans up after itself.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "ply/plyfile.h"
#include "tests/host/test_host.h"

#if defined(__SANITIZE_ADDRESS__)
#define PLY_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLY_TEST_ADDRESS_SANITIZER 1
#endif
#endif

// Caps what a death test's child may allocate at about 1 GB. AddressSanitizer
// reserves far more address space than that when it starts, so under it the cap
// is its own largest-allocation limit (max_allocation_size_mb=1024 with
// allocator_may_return_null=1, as the sanitized runs set).
inline bool capChildMemory() {
#if defined(PLY_TEST_ADDRESS_SANITIZER)
  return true;
#else
  return test_host::limitProcessMemory(size_t{1} << 30);
#endif
}

// A reader that a death test's child leaves to the process's end (the reader
// ends the process while reading), kept reachable: once no register holds it,
// LeakSanitizer would take it for lost at the exit.
inline PlyReader *keptUntilExit(PlyReader *reader) {
  static PlyReader *kept = nullptr;
  kept = reader;
  return kept;
}

// A temporary file holding the given bytes, positioned at its start.
inline FILE *streamOf(const std::string &bytes) {
  FILE *f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// A stream of the given bytes whose length cannot be known before it ends: the
// read end of a pipe. The bytes must fit the pipe's buffer (a few kilobytes).
inline FILE *pipeOf(const std::string &bytes) {
  int ends[2];
#if defined(_WIN32)
  if (_pipe(ends, 65536, _O_BINARY) != 0) return nullptr;
  bool written =
      _write(ends[1], bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
  _close(ends[1]);
  return written ? _fdopen(ends[0], "rb") : nullptr;
#else
  if (pipe(ends) != 0) return nullptr;
  bool written = write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(ends[1]);
  return written ? fdopen(ends[0], "rb") : nullptr;
#endif
}

// A temporary file holding the bytes followed by `zeros` zero bytes, left as a
// hole where the file system allows, so that a large body costs no disk.
inline FILE *sparseStreamOf(const std::string &bytes, long zeros) {
  FILE *f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  if (zeros > 0) {
    std::fseek(f, zeros - 1, SEEK_CUR);
    std::fputc(0, f);
  }
  std::rewind(f);
  return f;
}

// Bytes of a value in the given byte order.
template <typename T>
std::string bytesOf(T value, bool bigEndian) {
  std::string out(sizeof(T), '\0');
  std::memcpy(&out[0], &value, sizeof(T));
  if (bigEndian) {
    for (size_t i = 0, j = sizeof(T) - 1; i < j; ++i, --j) std::swap(out[i], out[j]);
  }
  return out;
}

struct OpenPly {
  FILE *stream = nullptr;
  PlyReader *reader = nullptr;
  int elementCount = -7;
  char **names = nullptr;

  explicit OpenPly(const std::string &bytes) : stream(streamOf(bytes)) {
    reader = ply_open_header(stream, &elementCount, &names);
  }
  OpenPly(const std::string &bytes, const PlyReadOptions &options) : stream(streamOf(bytes)) {
    reader = ply_open_header(stream, &elementCount, &names, options);
  }
  ~OpenPly() {
    if (reader) {
      for (int i = 0; i < elementCount; ++i) std::free(names[i]);
      std::free(names);
      ply_release_reader(reader);
    }
    std::fclose(stream);
  }
  OpenPly(const OpenPly &) = delete;
  OpenPly &operator=(const OpenPly &) = delete;
};

inline PlyPropertyDesc wantScalar(const char *name, PlyValueType stored, int offset) {
  return PlyPropertyDesc{const_cast<char *>(name), PlyValueType::Invalid, stored, offset, 0,
                         PlyValueType::Invalid,    PlyValueType::Invalid, 0};
}

inline PlyPropertyDesc wantList(const char *name, PlyValueType stored, int offset, PlyValueType storedCount,
                                int countOffset) {
  return PlyPropertyDesc{const_cast<char *>(name), PlyValueType::Invalid, stored,     offset, 1,
                         PlyValueType::Invalid,    storedCount,           countOffset};
}

inline PlyReadOptions reporting(size_t lineLimit = 0) {
  PlyReadOptions options;
  options.report_failures = true;
  options.line_limit = lineLimit;
  return options;
}
