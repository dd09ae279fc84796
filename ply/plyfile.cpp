// The PLY reader: header parsing, property selection and record reading.
//
// What the caller sees (every value stored, every message and exit code, the
// stream position after each call) is the plain item-by-item reading described
// in plyfile.h: get_binary_item or get_ascii_item for every item, then
// store_item. The record readers get there faster, through the same conversion
// functions: each element's reading is planned once from its descriptions
// (checked on every record, so a changed description is never missed); runs of
// binary scalars and whole lists are read with one call, where stdio already
// holds them straight from its buffer; items whose stored type is their file
// type are copied; ascii lines are cut in place and the common decimal words
// read without strtod.
//
// Every size computed from file data is checked before it is used, so that no
// count can wrap an allocation on a 32-bit host; a list that cannot fit in what
// is left of its line (ascii) or of a regular file (binary) ends as the short
// read it would become, before its block is allocated.
//
// Sections, each under a "// ====" banner:
//    1. Failures          thrown inside, printed or handed on by the operation called
//    2. The stdio seam    the one place that knows a C library's FILE internals
//    3. Allocation
//    4. Texts and types
//    5. Line reading      ply_split_line and the shared line buffers
//    6. Header            ply_open_header, layouts and selection
//    7. Items             the three values of an item and what each type keeps
//    8. Ascii items       get_ascii_item, integers and atof
//    9. Binary items      get_binary_item
//   10. Records           list blocks
//   11. Plans             how an element's records are read, checked per record
//   12. Reader state      what a reader keeps in its own block
//   13. Ascii records     ply_read_ascii_record
//   14. Binary records    ply_read_binary_record, ply_get_element

// 64-bit file offsets on 32-bit POSIX hosts, for the length of large files.
#define _FILE_OFFSET_BITS 64

#include "plyfile.h"

#include <sys/stat.h>
#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

const char *const ply_type_name_table[9] = {
    "invalid", "char", "short", "int", "uchar", "ushort", "uint", "float", "double",
};
const int ply_type_size_table[9] = {0, 1, 2, 4, 1, 2, 4, 4, 8};

PlyEncoding ply_host_encoding = static_cast<PlyEncoding>(0);
bool ply_sizes_verified = false;

// ===========================================================================
// 1. Failures. Every failure inside the reader is thrown as a PlyFailure; the
// operation the caller called (ply_run) either hands it on, when the reader it
// works for reports its failures, or prints it and ends the process. No mode is
// kept anywhere else: it travels with the reader, or with the call.

PlyFailure::PlyFailure(int exit_code, const char *message, bool file_ended) noexcept
    : exit_code_(exit_code), file_ended_(file_ended) {
  std::snprintf(message_, sizeof message_, "%s", message);
}

[[noreturn]] static void ply_fail(int code, const char *message, bool file_ended = false) {
  throw PlyFailure(code, message, file_ended);
}

[[gnu::format(printf, 2, 3)]] [[noreturn]] static void ply_failf(int code, const char *format, ...) {
  char message[160];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  ply_fail(code, message);
}

// Runs one operation of the reader. A failure inside it reaches the caller when
// `report` is set; otherwise it is printed (its line feed added) and ends the
// process with its exit code.
template <typename Body>
static inline auto ply_run(bool report, Body &&body) -> decltype(body()) {
  try {
    return body();
  } catch (const PlyFailure &failure) {
    if (report) throw;
    std::fprintf(stderr, "%s\n", failure.what());
    std::exit(failure.exit_code());
  }
}

// ===========================================================================
// 2. The stdio seam: the reader's only host differences. Stdio without per-call
// locking (the reader is single-threaded by contract), and, where the C library
// is glibc, the bytes its FILE has read ahead (_IO_read_ptr .. _IO_read_end),
// which the reader takes straight from the buffer as getc_unlocked does one byte
// at a time. Everywhere else (and with GLINTWORK_PLY_PORTABLE_STDIO, which the
// tests build as well) ply_buffered() is 0 and every byte goes through fread
// and getc: the same results, by the portable path.

#if defined(__GLIBC__) && !defined(GLINTWORK_PLY_PORTABLE_STDIO)
#define PLY_STDIO_BUFFER 1
#else
#define PLY_STDIO_BUFFER 0
#endif

static inline int ply_getc(FILE *stream) {
#if defined(_WIN32)
  return _getc_nolock(stream);
#else
  return getc_unlocked(stream);
#endif
}

static inline size_t ply_read_bytes(void *buffer, size_t size, FILE *stream) {
#if defined(_MSC_VER)
  return _fread_nolock(buffer, 1, size, stream);
#elif PLY_STDIO_BUFFER
  return fread_unlocked(buffer, 1, size, stream);
#else
  return fread(buffer, 1, size, stream);
#endif
}

#if PLY_STDIO_BUFFER
// The bytes stdio has read ahead of the stream's position, and taking them.
static inline size_t ply_buffered(const FILE *stream) {
  ptrdiff_t have = stream->_IO_read_end - stream->_IO_read_ptr;
  return have > 0 ? static_cast<size_t>(have) : 0;
}
static inline const char *ply_buffer_start(const FILE *stream) { return stream->_IO_read_ptr; }
static inline void ply_consume_buffered(FILE *stream, size_t size) { stream->_IO_read_ptr += size; }
#else
static inline size_t ply_buffered(const FILE *) { return 0; }
static inline const char *ply_buffer_start(const FILE *) { return nullptr; }
static inline void ply_consume_buffered(FILE *, size_t) {}
#endif

// memcpy for the few bytes a record's items usually take, without a call.
static inline void ply_copy_bytes(unsigned char *to, const unsigned char *from, size_t size) {
  if (size > 16) {
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + size - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + size - 8, &tail, 8);
  } else if (size >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + size - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + size - 4, &tail, 4);
  } else if (size > 0) {
    unsigned char first = from[0], middle = from[size / 2], last = from[size - 1];
    to[0] = first;
    to[size / 2] = middle;
    to[size - 1] = last;
  }
}

// Reads up to `size` bytes as fread does; yields how many it read.
static inline size_t ply_take(FILE *stream, void *buffer, size_t size) {
  if (ply_buffered(stream) >= size) {
    ply_copy_bytes(static_cast<unsigned char *>(buffer),
                   reinterpret_cast<const unsigned char *>(ply_buffer_start(stream)), size);
    ply_consume_buffered(stream, size);
    return size;
  }
  return ply_read_bytes(buffer, size, stream);
}

// The bytes between the stream's position and its end when it reads a regular
// file; -1 when that is unknown (a pipe, a stream in memory).
static int64_t ply_bytes_left(FILE *stream) {
#if defined(_WIN32)
  struct _stati64 status;
  if (_fstati64(_fileno(stream), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
  int64_t position = _ftelli64(stream);
#else
  int descriptor = fileno(stream);
  struct stat status;
  if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  int64_t position = ftello(stream);
#endif
  if (position < 0) return -1;
  int64_t size = static_cast<int64_t>(status.st_size);
  return size > position ? size - position : 0;
}

// ===========================================================================
// 3. Allocation: every failure reports the requesting line and the name of its
// source file, then ends the process (or is reported), so no caller ever goes
// on with a null block.

[[noreturn]] static void ply_allocation_failed(int line, const char *file) {
  const char *name = file;
  for (const char *p = file; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  ply_failf(1, "Memory allocation bombed on line %d in %s", line, name);
}

static void *ply_alloc(size_t size, int line = __builtin_LINE(), const char *file = __builtin_FILE()) {
  void *block = std::malloc(size);
  if (block == nullptr && size != 0) ply_allocation_failed(line, file);
  return block;
}

void *ply_checked_alloc(size_t size, int line, const char *file) {
  return ply_run(false, [&] { return ply_alloc(size, line, file); });
}

static void *ply_checked_realloc(void *block, size_t size, int line = __builtin_LINE(),
                                 const char *file = __builtin_FILE()) {
  void *grown = std::realloc(block, size);
  if (grown == nullptr && size != 0) ply_allocation_failed(line, file);
  return grown;
}

static char *ply_checked_strdup(const char *text, int line = __builtin_LINE(),
                                const char *file = __builtin_FILE()) {
  size_t size = std::strlen(text) + 1;
  char *copy = static_cast<char *>(std::malloc(size));
  if (copy == nullptr) ply_allocation_failed(line, file);
  std::memcpy(copy, text, size);
  return copy;
}

// count * size in bytes; a product that size_t cannot hold is a request no host
// can grant, reported as the failed allocation it would be.
static inline size_t ply_array_bytes(uint64_t count, size_t size, int line = __builtin_LINE(),
                                     const char *file = __builtin_FILE()) {
  if (count < (1u << 24) && size < (1u << 8)) return static_cast<size_t>(count) * size;  // below 2^32
  if (size != 0 && count > SIZE_MAX / size) ply_allocation_failed(line, file);
  return static_cast<size_t>(count) * size;
}

static double ply_atof(const char *word, size_t length);
[[noreturn]] static void ply_fread_failed(bool file_ended = true);

// ===========================================================================
// 4. Texts and types

int ply_same_text(const char *a, const char *b) { return std::strcmp(a, b) == 0 ? 1 : 0; }

PlyValueType ply_type_code(const char *name) {
  for (int code = 1; code <= 8; ++code)
    if (ply_same_text(name, ply_type_name_table[code])) return static_cast<PlyValueType>(code);
  return PlyValueType::Invalid;
}

static void ply_check_type_sizes() {
  const int host_sizes[9] = {0,
                             static_cast<int>(sizeof(char)),
                             static_cast<int>(sizeof(short)),
                             static_cast<int>(sizeof(int)),
                             static_cast<int>(sizeof(unsigned char)),
                             static_cast<int>(sizeof(unsigned short)),
                             static_cast<int>(sizeof(unsigned int)),
                             static_cast<int>(sizeof(float)),
                             static_cast<int>(sizeof(double))};
  for (int code = 1; code <= 8; ++code)
    if (ply_type_size_table[code] != host_sizes[code])
      ply_fail(1, "ply: Type sizes do not match built-in types\nply: Exiting...");
  ply_sizes_verified = true;
}

void ply_verify_type_sizes() { ply_run(false, ply_check_type_sizes); }

static inline bool ply_valid_type(PlyValueType type) {
  int code = static_cast<int>(type);
  return code >= 1 && code <= 8;
}

static inline int ply_code(PlyValueType type) { return static_cast<int>(type); }

// ===========================================================================
// 5. Line reading. ply_line_buffer holds the current line, tabs turned to blanks
// and ended by a NUL where the text ends (at its LF, CR or first NUL byte); words
// are cut in it in place. ply_line_copy keeps the text before cutting. Both
// buffers, and the word arrays, grow by doubling. These buffers are the one
// state all readers share; how lines are taken from a stream is the reader's own
// (PlyLineSource).

static char *ply_line_buffer = nullptr;
static size_t ply_line_capacity = 0;
static size_t ply_line_length = 0;         // of the current line's text
static bool ply_line_cut_at_nul = false;  // the current line's text ended at a NUL byte
static char *ply_line_copy = nullptr;
static size_t ply_line_copy_capacity = 0;

// Line buffers above this size are given back once the reader that grew them is
// done (or refused its file), so that one long line does not hold its memory.
constexpr size_t kKeptLineCapacity = size_t{1} << 16;

static void ply_trim_line_buffers() {
  if (ply_line_capacity > kKeptLineCapacity) {
    std::free(ply_line_buffer);
    ply_line_buffer = nullptr;
    ply_line_capacity = 0;
    ply_line_length = 0;
  }
  if (ply_line_copy_capacity > kKeptLineCapacity) {
    std::free(ply_line_copy);
    ply_line_copy = nullptr;
    ply_line_copy_capacity = 0;
  }
}

static void ply_grow_line_buffer(size_t needed) {
  size_t capacity = ply_line_capacity ? ply_line_capacity : 4096;
  while (capacity < needed) {
    if (capacity > SIZE_MAX / 2) ply_allocation_failed(__LINE__, __FILE__);
    capacity *= 2;
  }
  ply_line_buffer = static_cast<char *>(ply_checked_realloc(ply_line_buffer, capacity));
  ply_line_capacity = capacity;
}

// How one reader takes lines from its stream.
struct PlyLineSource {
  // A regular file read through stdio's own buffer: a line is taken whole where
  // the buffer holds it, else by getdelim. After one lone CR (whose following
  // bytes are given back by fseek) lines are read byte by byte.
  bool whole_lines = false;
  // The most bytes the next line may take, terminator included.
  size_t budget = SIZE_MAX;
};

enum class PlyLine { Read, End, TooLong };

// Reads the next line into ply_line_buffer. The text stops at the first LF, CR or
// NUL, tabs turned to blanks. After an LF the stream stands behind it; after a CR
// behind it and one LF that follows at once. A NUL ends the text, but the line
// (and so what is consumed) still runs to the LF. `taken` receives the bytes
// consumed; a line that would take more than `budget` stops there as TooLong.
// This reads byte by byte; ply_read_line takes a faster way where it can.
static PlyLine ply_read_line_bytewise(FILE *stream, size_t budget, size_t &taken) {
  if (ply_line_capacity == 0) ply_grow_line_buffer(1);
  // Kept in locals: stores through the buffer could otherwise alias the globals.
  char *buffer = ply_line_buffer;
  size_t capacity = ply_line_capacity;
  size_t length = 0;
  bool consumed = false;  // a byte other than text: a terminator, a NUL, a control byte
  taken = 0;
  int c;
  for (;;) {
    c = ply_getc(stream);
    if (c <= '\r') {
      if (c == EOF) break;
      if (++taken > budget) return PlyLine::TooLong;
      if (c == '\n' || c == '\r' || c == '\0') break;
      consumed = true;
      if (c == '\t') c = ' ';
    } else if (++taken > budget) {
      return PlyLine::TooLong;
    }
    if (length + 1 >= capacity) {
      ply_grow_line_buffer(length + 2);
      buffer = ply_line_buffer;
      capacity = ply_line_capacity;
    }
    buffer[length++] = static_cast<char>(c);
  }
  if (c == EOF && length == 0 && !consumed) return PlyLine::End;
  buffer[length] = '\0';
  ply_line_length = length;
  ply_line_cut_at_nul = c == '\0';
  if (c == '\r') {
    int next = ply_getc(stream);
    if (next == '\n')
      ++taken;
    else if (next != EOF)
      std::ungetc(next, stream);
  } else if (c == '\0') {
    // The text ends here; the line, and what is consumed, runs on to its LF.
    do {
      c = ply_getc(stream);
      if (c != EOF && ++taken > budget) return PlyLine::TooLong;
    } while (c != '\n' && c != EOF);
  }
  return PlyLine::Read;
}

#if PLY_STDIO_BUFFER
// Whether any of the bytes is below 14: a NUL, a tab or a line terminator, or
// (harmlessly) another control byte. Eight at a time.
static inline bool ply_has_control_byte(const char *text, size_t length) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  size_t i = 0;
  uint64_t found = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t w;
    std::memcpy(&w, text + i, 8);
    found |= (w - kOnes * 14) & ~w & kHighs;
  }
  if (i < length && length >= 8) {
    uint64_t w;
    std::memcpy(&w, text + length - 8, 8);
    found |= (w - kOnes * 14) & ~w & kHighs;
  } else {
    for (; i < length; ++i) found |= static_cast<unsigned char>(text[i]) < 14;
  }
  return found != 0;
}

static bool ply_is_regular(FILE *stream) {
  int descriptor = fileno(stream);
  struct stat status;
  return descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

static PlyLine ply_read_line(FILE *stream, PlyLineSource &source, size_t &taken) {
  if (!source.whole_lines) return ply_read_line_bytewise(stream, source.budget, taken);
  size_t consumed;
  const char *start = ply_buffer_start(stream);
  size_t have = ply_buffered(stream);
  const void *lf = have > 0 ? std::memchr(start, '\n', have) : nullptr;
  if (lf != nullptr) {
    // The whole line is in stdio's buffer already: copied as getdelim would.
    consumed = static_cast<size_t>(static_cast<const char *>(lf) - start) + 1;
    if (consumed > source.budget) return PlyLine::TooLong;
    if (consumed >= ply_line_capacity) ply_grow_line_buffer(consumed + 1);
    std::memcpy(ply_line_buffer, start, consumed);
    ply_line_buffer[consumed] = '\0';
    ply_consume_buffered(stream, consumed);
    if (!ply_has_control_byte(ply_line_buffer, consumed - 1)) {
      // The usual line: no NUL, CR or tab before its LF.
      ply_line_buffer[consumed - 1] = '\0';
      ply_line_length = consumed - 1;
      ply_line_cut_at_nul = false;
      taken = consumed;
      return PlyLine::Read;
    }
  } else if (source.budget != SIZE_MAX) {
    // A bounded line that stdio does not hold whole: getdelim would take all of it.
    return ply_read_line_bytewise(stream, source.budget, taken);
  } else {
    ssize_t read = getdelim(&ply_line_buffer, &ply_line_capacity, '\n', stream);
    if (read < 0) {
      if (errno == ENOMEM || errno == EOVERFLOW) ply_allocation_failed(__LINE__, __FILE__);
      return PlyLine::End;
    }
    consumed = static_cast<size_t>(read);
  }
  char *line = ply_line_buffer;
  size_t length = std::strlen(line);  // the text ends at a NUL
  ply_line_cut_at_nul = length < consumed;
  if (length == consumed && length > 0 && line[length - 1] == '\n') --length;
  if (void *cr = std::memchr(line, '\r', length)) {
    size_t at = static_cast<size_t>(static_cast<char *>(cr) - line);
    size_t after = at + 1;
    if (after < consumed && line[after] == '\n') ++after;
    if (after < consumed) {
      // A lone CR: the line ends there, and the stream gives back what follows.
      if (std::fseek(stream, -static_cast<long>(consumed - after), SEEK_CUR) != 0) ply_fread_failed(false);
      source.whole_lines = false;
      consumed = after;
    }
    length = at;
    ply_line_cut_at_nul = false;
  }
  line[length] = '\0';
  for (char *tab = static_cast<char *>(std::memchr(line, '\t', length)); tab != nullptr;
       tab = static_cast<char *>(std::memchr(tab + 1, '\t', length - static_cast<size_t>(tab + 1 - line))))
    *tab = ' ';
  ply_line_length = length;
  taken = consumed;
  return PlyLine::Read;
}
#else
static bool ply_is_regular(FILE *) { return false; }
static PlyLine ply_read_line(FILE *stream, PlyLineSource &source, size_t &taken) {
  return ply_read_line_bytewise(stream, source.budget, taken);
}
#endif

// Doubles a word array; on a failure the array is released before it is reported.
static char **ply_grow_words(char **words, size_t &capacity) {
  size_t grown = capacity * 2;
  void *block = grown <= SIZE_MAX / sizeof(char *) ? std::realloc(words, grown * sizeof(char *)) : nullptr;
  if (block == nullptr) {
    std::free(words);
    ply_allocation_failed(__LINE__, __FILE__);
  }
  capacity = grown;
  return static_cast<char **>(block);
}

// ply_split_line for one reader's lines: null at end of file, and also (with
// `status` TooLong) for a line beyond the source's budget, which is then lowered
// by what the line took.
static char **ply_split(FILE *stream, PlyLineSource &source, int *word_count, char **line_copy,
                        PlyLine *status) {
  size_t taken = 0;
  *status = ply_read_line(stream, source, taken);
  if (*status != PlyLine::Read) {
    *word_count = 0;
    *line_copy = nullptr;
    return nullptr;
  }
  if (source.budget != SIZE_MAX) source.budget -= taken;
  size_t size = ply_line_length + 1;
  if (size > ply_line_copy_capacity) {
    ply_line_copy = static_cast<char *>(ply_checked_realloc(ply_line_copy, size));
    ply_line_copy_capacity = size;
  }
  std::memcpy(ply_line_copy, ply_line_buffer, size);

  // Room for 10 words, doubled whenever it is full.
  size_t capacity = 10;
  char **words = static_cast<char **>(ply_alloc(capacity * sizeof(char *)));
  size_t count = 0;
  char *p = ply_line_buffer;
  for (;;) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    if (count == static_cast<size_t>(INT_MAX)) {
      std::free(words);
      ply_allocation_failed(__LINE__, __FILE__);
    }
    if (count == capacity) words = ply_grow_words(words, capacity);
    words[count++] = p;
    while (*p != ' ' && *p != '\0') ++p;
    if (*p == '\0') break;
    *p++ = '\0';
  }
  *word_count = static_cast<int>(count);
  *line_copy = ply_line_copy;
  return words;
}

char **ply_split_line(FILE *stream, int *word_count, char **line_copy) {
  return ply_run(false, [&] {
    PlyLineSource bytewise;
    PlyLine status;
    return ply_split(stream, bytewise, word_count, line_copy, &status);
  });
}

// ===========================================================================
// 6. Header

// The reader's own state, kept in the reader's block (section 12).
struct PlyReaderState;
static PlyReader *ply_new_reader(FILE *stream, const PlyReadOptions &options);
static PlyReader *ply_reserve_plans(PlyReader *reader);
static PlyReaderState &ply_state(const PlyReader *reader);
static PlyLineSource &ply_lines(const PlyReader *reader);
static bool ply_reports(const PlyReader *reader);

static void ply_release_element(PlyElementDesc *element) {
  for (int i = 0; i < element->property_count; ++i) {
    std::free(element->properties[i]->property_name);
    std::free(element->properties[i]);
  }
  std::free(element->properties);
  std::free(element->store_flags);
  std::free(element->element_name);
  std::free(element);
}

void ply_release_reader(PlyReader *reader) {
  if (reader == nullptr) return;
  for (int i = 0; i < reader->element_count; ++i) ply_release_element(reader->elements[i]);
  std::free(reader->elements);
  for (int i = 0; i < reader->comment_count; ++i) std::free(reader->comment_texts[i]);
  std::free(reader->comment_texts);
  for (int i = 0; i < reader->info_count; ++i) std::free(reader->info_texts[i]);
  std::free(reader->info_texts);
  std::free(reader);  // and the state in its block
  ply_trim_line_buffers();
}

// Makes room for one more entry in a description array, whose capacity is the
// smallest power of two that holds its count: the first entry is a fresh block,
// and the array doubles whenever a count that is a power of two grows.
template <typename T>
static void ply_reserve_entry(T **&array, int32_t count) {
  if (count == INT32_MAX) ply_allocation_failed(__LINE__, __FILE__);
  if (count == 0) {
    array = static_cast<T **>(ply_alloc(sizeof(T *)));
  } else if ((count & (count - 1)) == 0) {
    array = static_cast<T **>(
        ply_checked_realloc(array, ply_array_bytes(uint64_t{2} * static_cast<uint32_t>(count), sizeof(T *))));
  }
}

static inline int32_t ply_atoi(const char *text);

// Each new description joins the reader before anything else is allocated for
// it, so that a failure part way leaves everything reachable for the release.
static int ply_add_element(PlyReader *reader, char **words, int word_count) {
  if (word_count < 3) return 0;
  ply_reserve_entry(reader->elements, reader->element_count);
  PlyElementDesc *element = static_cast<PlyElementDesc *>(ply_alloc(sizeof(PlyElementDesc)));
  *element = PlyElementDesc{nullptr, ply_atoi(words[2]), 0, nullptr, nullptr};
  reader->elements[reader->element_count++] = element;
  element->element_name = ply_checked_strdup(words[1]);
  return 1;
}

static int ply_add_property(PlyReader *reader, char **words, int word_count) {
  if (reader->element_count == 0) return 0;
  bool list = word_count >= 2 && ply_same_text(words[1], "list");
  if (word_count < (list ? 5 : 3)) return 0;
  PlyElementDesc *element = reader->elements[reader->element_count - 1];
  ply_reserve_entry(element->properties, element->property_count);
  PlyPropertyDesc *property = static_cast<PlyPropertyDesc *>(ply_alloc(sizeof(PlyPropertyDesc)));
  if (list) {
    *property = PlyPropertyDesc{nullptr, ply_type_code(words[3]), PlyValueType::Invalid, 0,
                                1,       ply_type_code(words[2]), PlyValueType::Invalid, 0};
  } else {
    *property = PlyPropertyDesc{nullptr, ply_type_code(words[1]), PlyValueType::Invalid, 0,
                                0,       PlyValueType::Invalid,   PlyValueType::Invalid, 0};
  }
  element->properties[element->property_count++] = property;
  property->property_name = ply_checked_strdup(words[list ? 4 : 2]);
  return 1;
}

static void ply_keep_text(char **&texts, int32_t &count, const char *text) {
  ply_reserve_entry(texts, count);
  texts[count] = ply_checked_strdup(text);
  ++count;
}

int ply_declare_element(PlyReader *reader, char **words, int word_count) {
  return ply_run(ply_reports(reader), [&] { return ply_add_element(reader, words, word_count); });
}

int ply_declare_property(PlyReader *reader, char **words, int word_count) {
  return ply_run(ply_reports(reader), [&] { return ply_add_property(reader, words, word_count); });
}

void ply_keep_comment(PlyReader *reader, const char *text) {
  ply_run(ply_reports(reader), [&] { ply_keep_text(reader->comment_texts, reader->comment_count, text); });
}

void ply_keep_info(PlyReader *reader, const char *text) {
  ply_run(ply_reports(reader), [&] { ply_keep_text(reader->info_texts, reader->info_count, text); });
}

// The free text of a comment or obj_info line: the kept copy after the keyword
// (wherever the keyword stands) and the blanks that follow it.
static const char *ply_text_after_keyword(char *const *words, const char *copy) {
  const char *text = copy + (words[0] - ply_line_buffer) + std::strlen(words[0]);
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// Handles one header line; false when it rejects the header. Sets `done` at end_header.
static bool ply_header_line(PlyReader *reader, char **words, int count, const char *copy, bool &have_format,
                            bool &done) {
  if (count == 0) return true;
  const char *keyword = words[0];
  if (ply_same_text(keyword, "format")) {
    if (count != 3) return false;
    if (ply_same_text(words[1], "ascii")) {
      reader->encoding = PlyEncoding::Ascii;
    } else if (ply_same_text(words[1], "binary_big_endian")) {
      reader->encoding = PlyEncoding::BinaryBigEndian;
    } else if (ply_same_text(words[1], "binary_little_endian")) {
      reader->encoding = PlyEncoding::BinaryLittleEndian;
    } else {
      return false;
    }
    reader->format_version = static_cast<float>(ply_atof(words[2], std::strlen(words[2])));
    have_format = true;
  } else if (ply_same_text(keyword, "element")) {
    return ply_add_element(reader, words, count) != 0;
  } else if (ply_same_text(keyword, "property")) {
    return ply_add_property(reader, words, count) != 0;
  } else if (ply_same_text(keyword, "comment")) {
    ply_keep_text(reader->comment_texts, reader->comment_count, ply_text_after_keyword(words, copy));
  } else if (ply_same_text(keyword, "obj_info")) {
    ply_keep_text(reader->info_texts, reader->info_count, ply_text_after_keyword(words, copy));
  } else if (ply_same_text(keyword, "end_header")) {
    done = true;
  }
  return true;
}

enum class PlyHeader { Accepted, Rejected, TooLong };

// The header's lines after the first.
static PlyHeader ply_read_header_lines(PlyReader *reader, char **&words) {
  bool have_format = false;
  for (;;) {
    int count = 0;
    char *copy = nullptr;
    PlyLine status;
    words = ply_split(reader->stream, ply_lines(reader), &count, &copy, &status);
    if (status == PlyLine::TooLong) return PlyHeader::TooLong;
    if (words == nullptr) break;  // end of file ends the header
    bool done = false;
    bool accepted = ply_header_line(reader, words, count, copy, have_format, done);
    std::free(words);
    words = nullptr;
    if (!accepted) return PlyHeader::Rejected;
    if (done) break;
  }
  return have_format ? PlyHeader::Accepted : PlyHeader::Rejected;
}

// A new array of new copies of the element names; on a failure part way the
// copies made so far are released.
static char **ply_copy_names(const PlyReader *reader) {
  size_t count = static_cast<size_t>(reader->element_count);
  char **names = static_cast<char **>(ply_alloc(ply_array_bytes(count, sizeof(char *))));
  size_t made = 0;
  try {
    for (; made < count; ++made) names[made] = ply_checked_strdup(reader->elements[made]->element_name);
  } catch (...) {
    for (size_t i = 0; i < made; ++i) std::free(names[i]);
    std::free(names);
    throw;
  }
  return names;
}

static PlyReader *ply_open(FILE *stream, int *element_count, char ***element_names,
                           const PlyReadOptions &options) {
  if (stream == nullptr) return nullptr;
  if (static_cast<int>(ply_host_encoding) == 0) ply_host_encoding = PlyEncoding::BinaryLittleEndian;
  if (!ply_sizes_verified) ply_check_type_sizes();

  PlyReader *reader = ply_new_reader(stream, options);
  char **words = nullptr;
  char **names = nullptr;
  PlyHeader header = PlyHeader::Rejected;
  try {
    int count = 0;
    char *copy = nullptr;
    PlyLine status;
    words = ply_split(stream, ply_lines(reader), &count, &copy, &status);
    if (status == PlyLine::TooLong) header = PlyHeader::TooLong;
    if (words != nullptr && count > 0 && ply_same_text(words[0], "ply")) header = PlyHeader::Accepted;
    std::free(words);
    words = nullptr;
    if (header == PlyHeader::Accepted) header = ply_read_header_lines(reader, words);
    if (header == PlyHeader::Accepted) {
      for (int i = 0; i < reader->element_count; ++i) {
        PlyElementDesc *element = reader->elements[i];
        size_t flags = static_cast<size_t>(element->property_count);
        element->store_flags = static_cast<unsigned char *>(ply_alloc(flags));
        if (flags > 0) std::memset(element->store_flags, 0, flags);
      }
      reader = ply_reserve_plans(reader);
      names = ply_copy_names(reader);
    }
  } catch (...) {
    std::free(words);
    ply_release_reader(reader);
    throw;
  }
  if (header != PlyHeader::Accepted) {
    ply_release_reader(reader);
    if (header == PlyHeader::TooLong && options.report_failures)
      ply_failf(-1, "ply_open_header: the header has not ended within its first %llu bytes",
                static_cast<unsigned long long>(options.line_limit));
    return nullptr;
  }
  // From here on, each record line of an ascii body may take the whole limit.
  ply_lines(reader).budget = options.line_limit != 0 ? options.line_limit : SIZE_MAX;
  *element_count = reader->element_count;
  *element_names = names;
  return reader;
}

PlyReader *ply_open_header(FILE *stream, int *element_count, char ***element_names,
                           const PlyReadOptions &options) {
  return ply_run(options.report_failures,
                 [&] { return ply_open(stream, element_count, element_names, options); });
}

PlyReader *ply_open_header(FILE *stream, int *element_count, char ***element_names) {
  return ply_open_header(stream, element_count, element_names, PlyReadOptions{});
}

PlyElementDesc *ply_lookup_element(PlyReader *reader, const char *name) {
  for (int i = 0; i < reader->element_count; ++i)
    if (ply_same_text(reader->elements[i]->element_name, name)) return reader->elements[i];
  return nullptr;
}

PlyPropertyDesc *ply_lookup_property(PlyElementDesc *element, const char *name, int *index) {
  for (int i = 0; i < element->property_count; ++i) {
    if (ply_same_text(element->properties[i]->property_name, name)) {
      *index = i;
      return element->properties[i];
    }
  }
  *index = -1;
  return nullptr;
}

static PlyPropertyDesc **ply_layout(PlyReader *reader, const char *element_name, int *record_count,
                                    int *property_count) {
  PlyElementDesc *element = ply_lookup_element(reader, element_name);
  if (element == nullptr) return nullptr;
  size_t count = static_cast<size_t>(element->property_count);
  size_t bytes = ply_array_bytes(count, sizeof(PlyPropertyDesc *));
  PlyPropertyDesc **copies = static_cast<PlyPropertyDesc **>(ply_alloc(bytes));
  if (bytes > 0) std::memset(copies, 0, bytes);
  try {
    for (size_t i = 0; i < count; ++i) {
      copies[i] = static_cast<PlyPropertyDesc *>(ply_alloc(sizeof(PlyPropertyDesc)));
      *copies[i] = *element->properties[i];
      copies[i]->property_name = nullptr;
      copies[i]->property_name = ply_checked_strdup(element->properties[i]->property_name);
    }
  } catch (...) {
    for (size_t i = 0; i < count && copies[i] != nullptr; ++i) {
      std::free(copies[i]->property_name);
      std::free(copies[i]);
    }
    std::free(copies);
    throw;
  }
  *record_count = element->record_count;
  *property_count = element->property_count;
  return copies;
}

PlyPropertyDesc **ply_element_layout(PlyReader *reader, const char *element_name, int *record_count,
                                     int *property_count) {
  return ply_run(ply_reports(reader),
                 [&] { return ply_layout(reader, element_name, record_count, property_count); });
}

void ply_select_property(PlyReader *reader, const char *element_name, const PlyPropertyDesc *wanted) {
  PlyElementDesc *element = ply_lookup_element(reader, element_name);
  reader->current_element = element;
  int index = -1;
  PlyPropertyDesc *property = element ? ply_lookup_property(element, wanted->property_name, &index) : nullptr;
  if (property == nullptr) {
    std::fprintf(stderr, "Warning:  Can't find property '%s' in element '%s'\n", wanted->property_name,
                 element_name);
    return;
  }
  property->stored_type = wanted->stored_type;
  property->stored_offset = wanted->stored_offset;
  property->stored_count_type = wanted->stored_count_type;
  property->stored_count_offset = wanted->stored_count_offset;
  element->store_flags[index] = 1;
}

// ===========================================================================
// 7. Items. An item's three values, and what each destination type takes from
// them, are defined once here; get_binary_item, store_item and the record
// readers' conversions are all made of these functions, so every path stores
// the same bits.

namespace {

struct Item {
  int32_t int_value;
  uint32_t uint_value;
  double double_value;
};

// A floating value truncated toward zero as a signed 32-bit integer; outside the
// range it saturates, and NaN gives 0.
inline int32_t truncate_to_int(double value) {
  if (value >= -2147483648.0 && value < 2147483648.0) return static_cast<int32_t>(value);
  if (value >= 2147483648.0) return INT32_MAX;
  if (value < -2147483648.0) return INT32_MIN;
  return 0;
}

// A floating value truncated toward zero, taken modulo 2^32 (NaN and infinities give 0).
inline uint32_t truncate_modulo(double value) {
  if (value > -2147483648.0 && value < 4294967296.0) {
    double t = std::trunc(value);
    return t < 0 ? static_cast<uint32_t>(static_cast<int32_t>(t)) : static_cast<uint32_t>(t);
  }
  if (!std::isfinite(value)) return 0;
  double r = std::fmod(std::trunc(value), 4294967296.0);
  if (r < 0) r += 4294967296.0;
  return static_cast<uint32_t>(r);
}

template <PlyValueType T>
struct Host;
template <>
struct Host<PlyValueType::Char> {
  using type = int8_t;
};
template <>
struct Host<PlyValueType::Short> {
  using type = int16_t;
};
template <>
struct Host<PlyValueType::Int> {
  using type = int32_t;
};
template <>
struct Host<PlyValueType::UChar> {
  using type = uint8_t;
};
template <>
struct Host<PlyValueType::UShort> {
  using type = uint16_t;
};
template <>
struct Host<PlyValueType::UInt> {
  using type = uint32_t;
};
template <>
struct Host<PlyValueType::Float> {
  using type = float;
};
template <>
struct Host<PlyValueType::Double> {
  using type = double;
};

constexpr bool is_floating(PlyValueType t) { return t == PlyValueType::Float || t == PlyValueType::Double; }
constexpr bool is_signed_integer(PlyValueType t) {
  return t == PlyValueType::Char || t == PlyValueType::Short || t == PlyValueType::Int;
}

// A float's bits with a signalling NaN made quiet (payload kept), as widening it
// to double does on IEEE hardware. Done by hand, so that the result does not
// depend on whether the compiler folds a widening and a narrowing away.
inline uint32_t quiet_float_bits(uint32_t bits) {
  if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0) bits |= 0x00400000u;
  return bits;
}

// A binary item's value, its bytes in host order.
template <PlyValueType T>
inline typename Host<T>::type load_value(const unsigned char *bytes) {
  typename Host<T>::type v;
  std::memcpy(&v, bytes, sizeof v);
  if constexpr (T == PlyValueType::Float) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits = quiet_float_bits(bits);
    std::memcpy(&v, &bits, sizeof v);
  }
  return v;
}

// The three values of a binary item (get_binary_item's table).
template <PlyValueType T>
inline int32_t int_of(typename Host<T>::type v) {
  if constexpr (is_floating(T))
    return truncate_to_int(static_cast<double>(v));
  else
    return static_cast<int32_t>(v);
}
template <PlyValueType T>
inline uint32_t uint_of(typename Host<T>::type v) {
  if constexpr (is_floating(T))
    return truncate_modulo(static_cast<double>(v));
  else if constexpr (T == PlyValueType::UInt)
    return v;
  else
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}
template <PlyValueType T>
inline double double_of(typename Host<T>::type v) {
  return static_cast<double>(v);
}

// What a destination type keeps of an item (store_item's table).
template <PlyValueType S>
inline void put_value(unsigned char *destination, int32_t int_value, uint32_t uint_value,
                      double double_value) {
  typename Host<S>::type v;
  if constexpr (is_floating(S))
    v = static_cast<typename Host<S>::type>(double_value);
  else if constexpr (is_signed_integer(S))
    v = static_cast<typename Host<S>::type>(int_value);
  else
    v = static_cast<typename Host<S>::type>(uint_value);
  std::memcpy(destination, &v, sizeof v);
}

template <PlyValueType T>
Item decode_binary(const unsigned char *bytes) {
  typename Host<T>::type v = load_value<T>(bytes);
  return Item{int_of<T>(v), uint_of<T>(v), double_of<T>(v)};
}

using ConvertFn = void (*)(const unsigned char *source, unsigned char *destination);

// decode_binary then store_item, computing only the value the destination type
// keeps.
template <PlyValueType T, PlyValueType S>
void convert(const unsigned char *source, unsigned char *destination) {
  typename Host<T>::type v = load_value<T>(source);
  if constexpr (is_floating(S))
    put_value<S>(destination, 0, 0, double_of<T>(v));
  else if constexpr (is_signed_integer(S))
    put_value<S>(destination, int_of<T>(v), 0, 0.0);
  else
    put_value<S>(destination, 0, uint_of<T>(v), 0.0);
}

template <PlyValueType T>
constexpr ConvertFn convert_row[9] = {
    nullptr,
    &convert<T, PlyValueType::Char>,
    &convert<T, PlyValueType::Short>,
    &convert<T, PlyValueType::Int>,
    &convert<T, PlyValueType::UChar>,
    &convert<T, PlyValueType::UShort>,
    &convert<T, PlyValueType::UInt>,
    &convert<T, PlyValueType::Float>,
    &convert<T, PlyValueType::Double>,
};

// convert_table[file type][stored type] for valid codes 1..8.
const ConvertFn *const convert_table[9] = {
    nullptr,
    convert_row<PlyValueType::Char>,
    convert_row<PlyValueType::Short>,
    convert_row<PlyValueType::Int>,
    convert_row<PlyValueType::UChar>,
    convert_row<PlyValueType::UShort>,
    convert_row<PlyValueType::UInt>,
    convert_row<PlyValueType::Float>,
    convert_row<PlyValueType::Double>,
};

using DecodeFn = Item (*)(const unsigned char *bytes);
const DecodeFn decode_table[9] = {
    nullptr,
    &decode_binary<PlyValueType::Char>,
    &decode_binary<PlyValueType::Short>,
    &decode_binary<PlyValueType::Int>,
    &decode_binary<PlyValueType::UChar>,
    &decode_binary<PlyValueType::UShort>,
    &decode_binary<PlyValueType::UInt>,
    &decode_binary<PlyValueType::Float>,
    &decode_binary<PlyValueType::Double>,
};

// A list count's value as a signed 32-bit number (the item's int value).
using CountFn = int32_t (*)(const unsigned char *bytes);
template <PlyValueType T>
int32_t count_of(const unsigned char *bytes) {
  return int_of<T>(load_value<T>(bytes));
}
const CountFn count_table[9] = {
    nullptr,
    &count_of<PlyValueType::Char>,
    &count_of<PlyValueType::Short>,
    &count_of<PlyValueType::Int>,
    &count_of<PlyValueType::UChar>,
    &count_of<PlyValueType::UShort>,
    &count_of<PlyValueType::UInt>,
    &count_of<PlyValueType::Float>,
    &count_of<PlyValueType::Double>,
};

}  // namespace

[[noreturn]] static void ply_bad_stored_type(PlyValueType type) {
  ply_failf(-1, "store_item: bad type = %d", ply_code(type));
}

static inline void ply_put_item(unsigned char *d, PlyValueType type, int32_t int_value, uint32_t uint_value,
                                double double_value) {
  switch (type) {
    case PlyValueType::Char: return put_value<PlyValueType::Char>(d, int_value, uint_value, double_value);
    case PlyValueType::Short: return put_value<PlyValueType::Short>(d, int_value, uint_value, double_value);
    case PlyValueType::Int: return put_value<PlyValueType::Int>(d, int_value, uint_value, double_value);
    case PlyValueType::UChar: return put_value<PlyValueType::UChar>(d, int_value, uint_value, double_value);
    case PlyValueType::UShort: return put_value<PlyValueType::UShort>(d, int_value, uint_value, double_value);
    case PlyValueType::UInt: return put_value<PlyValueType::UInt>(d, int_value, uint_value, double_value);
    case PlyValueType::Float: return put_value<PlyValueType::Float>(d, int_value, uint_value, double_value);
    case PlyValueType::Double: return put_value<PlyValueType::Double>(d, int_value, uint_value, double_value);
    default: ply_bad_stored_type(type);
  }
}

void store_item(void *destination, PlyValueType type, int32_t int_value, uint32_t uint_value,
                double double_value) {
  ply_run(false, [&] {
    ply_put_item(static_cast<unsigned char *>(destination), type, int_value, uint_value, double_value);
  });
}

static inline void store_item(void *destination, PlyValueType type, const Item &item) {
  ply_put_item(static_cast<unsigned char *>(destination), type, item.int_value, item.uint_value,
               item.double_value);
}

void ply_reverse_bytes(void *buffer, int size) {
  unsigned char *b = static_cast<unsigned char *>(buffer);
  for (int i = 0, j = size - 1; i < j; ++i, --j) {
    unsigned char t = b[i];
    b[i] = b[j];
    b[j] = t;
  }
}

// Byte swaps of 16, 32 and 64-bit words (the compiler makes each one instruction).
static inline uint16_t ply_swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
static inline uint32_t ply_swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
static inline uint64_t ply_swap64(uint64_t v) {
  return (uint64_t{ply_swap32(static_cast<uint32_t>(v))} << 32) | ply_swap32(static_cast<uint32_t>(v >> 32));
}

// One item's bytes reversed in place, as ply_reverse_bytes does, for the sizes
// items have.
static inline void ply_swap_item(unsigned char *bytes, size_t size) {
  if (size == 4) {
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    v = ply_swap32(v);
    std::memcpy(bytes, &v, 4);
  } else if (size == 2) {
    uint16_t v;
    std::memcpy(&v, bytes, 2);
    v = ply_swap16(v);
    std::memcpy(bytes, &v, 2);
  } else if (size == 8) {
    uint64_t v;
    std::memcpy(&v, bytes, 8);
    v = ply_swap64(v);
    std::memcpy(bytes, &v, 8);
  }
}

// ===========================================================================
// 8. Ascii items

static inline bool ply_is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The one reading of ascii integers, as strtol in base 10 reads a word: leading
// white space, an optional sign, decimal digits up to the first other character
// (none: 0). The value saturates at +-2^40, beyond every range it is kept in.
// In a record line a blank ends the word, so it is not skipped as white space
// there (`in_line`). Yields where the number ended through `end`.
template <bool in_line>
static inline int64_t ply_parse_integer(const char *p, const char **end) {
  while (in_line ? (*p >= '\t' && *p <= '\r') : ply_is_space(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  constexpr uint64_t kLimit = uint64_t{1} << 40;
  // Up to 18 digits are exact in 64 bits; more only saturate (what wraps beyond
  // that is never used).
  const char *first = p;
  uint64_t value = 0;
  for (unsigned digit; (digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0') < 10u; ++p)
    value = value * 10 + digit;
  if (p - first > 18 || value > kLimit) value = kLimit;
  *end = p;
  int64_t magnitude = static_cast<int64_t>(value);
  return negative ? -magnitude : magnitude;
}

// atoi as the reader needs it: values beyond the 32-bit signed range saturate.
static inline int32_t ply_clamp_int(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

static inline int32_t ply_atoi(const char *text) {
  const char *end = nullptr;
  return ply_clamp_int(ply_parse_integer<false>(text, &end));
}

// An ascii uint: the full 0..4294967295 range; negative words give their two's
// complement bits (-1 is all bits set); beyond the range they saturate at
// 4294967295 and -2147483648.
static inline uint32_t ply_clamp_uint(int64_t value) {
  if (value > 4294967295LL) return 4294967295u;
  if (value < INT32_MIN) return 0x80000000u;
  return static_cast<uint32_t>(value);
}

// NaN as C99's strtod makes it from "nan" or "nan(digits)": quiet, with the sign
// given and, when the parenthesised text is a whole number (decimal, 0 octal or
// 0x hex), its low 51 bits as payload.
static double ply_nan(bool negative, const char *rest) {
  uint64_t bits = 0x7FF8000000000000ull;
  if (*rest == '(') {
    const char *p = rest + 1;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
      base = 16;
      p += 2;
    } else if (p[0] == '0') {
      base = 8;
    }
    const char *digits = p;
    uint64_t payload = 0;
    bool saturated = false;
    for (;; ++p) {
      int d = *p >= '0' && *p <= '9'   ? *p - '0'
              : *p >= 'a' && *p <= 'z' ? *p - 'a' + 10
              : *p >= 'A' && *p <= 'Z' ? *p - 'A' + 10
                                       : -1;
      if (d < 0 || d >= base) break;
      if (payload > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) saturated = true;
      payload = saturated ? UINT64_MAX : payload * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (p > digits && *p == ')') bits |= payload & 0x0007FFFFFFFFFFFFull;
  }
  if (negative) bits |= 0x8000000000000000ull;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Exact powers of ten: every one up to 10^22 is a double.
constexpr double kExactPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common decimal word, "[-]digits[.digits][(e|E)[+|-]digits]" with at least
// one mantissa digit, read quickly where one rounding gives the correctly
// rounded value (Clinger's fast path): a mantissa of at most 19 digits whose
// value is below 2^53 (an exact double), times or divided by an exact power of
// ten (at most 10^22); or zero. Yields false for anything else; otherwise the
// value and where the number ended.
static inline bool ply_plain_decimal(const char *p, const char **end, double *out) {
  bool negative = *p == '-';
  if (negative) ++p;
  uint64_t mantissa = 0;  // wraps beyond 19 digits, which are then refused
  unsigned d;
  const char *digits = p;
  for (; (d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0') < 10u; ++p)
    mantissa = mantissa * 10 + d;
  ptrdiff_t count = p - digits;
  int scale = 0;  // the power of ten the mantissa is multiplied by
  if (*p == '.') {
    const char *fraction = ++p;
    for (; (d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0') < 10u; ++p)
      mantissa = mantissa * 10 + d;
    count += p - fraction;
    scale = -static_cast<int>(p - fraction);
  }
  if (count == 0 || count > 19) return false;
  if ((*p | 0x20) == 'e') {
    const char *q = p + 1;
    bool negative_exponent = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    const char *first = q;
    int exponent = 0;
    for (; (d = static_cast<unsigned>(static_cast<unsigned char>(*q)) - '0') < 10u && q - first < 6; ++q)
      exponent = exponent * 10 + static_cast<int>(d);
    if (q == first || static_cast<unsigned>(static_cast<unsigned char>(*q)) - '0' < 10u) return false;
    scale += negative_exponent ? -exponent : exponent;
    p = q;
  }
  double value;
  if (mantissa == 0) {
    value = 0.0;
  } else if (mantissa > (uint64_t{1} << 53)) {
    return false;
  } else if (scale >= 0 && scale <= 22) {
    value = static_cast<double>(mantissa) * kExactPowersOfTen[scale];
  } else if (scale < 0 && scale >= -22) {
    value = static_cast<double>(mantissa) / kExactPowersOfTen[-scale];
  } else {
    return false;
  }
  *out = negative ? -value : value;
  *end = p;
  return true;
}

// atof as C99 defines it (strtod with no end pointer), the same on every host:
// hosts' own atof differ (msvcrt.dll takes neither hex, inf nor nan and reads a
// Fortran 'd' exponent; NaN payloads and the sign of "no number" vary). A
// correctly rounded parse takes the plain decimal form; NaN and "no number" are
// decided here; the rest (hex, inf, out of range, trailing text) goes to the
// host's strtod, which agrees on them. The word must end with a NUL at `length`.
static double ply_atof(const char *word, size_t length) {
  const char *p = word;
  if (*p == '-') ++p;
  if ((*p >= '0' && *p <= '9') || *p == '.') {
    double value;
    const char *end = nullptr;
    if (ply_plain_decimal(word, &end, &value) && end == word + length) return value;
    auto [parsed_end, error] = std::from_chars(word, word + length, value);
    if (error == std::errc() && parsed_end == word + length) return value;
  }
  p = word;
  while (ply_is_space(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if ((p[0] | 0x20) == 'n' && (p[1] | 0x20) == 'a' && (p[2] | 0x20) == 'n') return ply_nan(negative, p + 3);
  char *end = nullptr;
  double value = std::strtod(word, &end);
  if (end == word) return 0.0;
  return value;
}

static inline Item ply_integer_item(int64_t value, PlyValueType type) {
  if (type == PlyValueType::UInt) {
    uint32_t u = ply_clamp_uint(value);
    return Item{static_cast<int32_t>(u), u, static_cast<double>(u)};
  }
  int32_t n = ply_clamp_int(value);
  return Item{n, static_cast<uint32_t>(n), static_cast<double>(n)};
}

static inline Item ply_floating_item(double value) {
  int32_t n = truncate_to_int(value);
  return Item{n, static_cast<uint32_t>(n), value};
}

[[noreturn]] static void ply_bad_ascii_type(PlyValueType type) {
  ply_failf(-1, "get_ascii_item: bad type = %d", ply_code(type));
}

static inline bool ply_integer_type(PlyValueType type) { return ply_valid_type(type) && !is_floating(type); }

static Item ply_ascii_word(const char *word, PlyValueType type) {
  Item item;
  if (ply_integer_type(type)) {
    const char *end = nullptr;
    item = ply_integer_item(ply_parse_integer<false>(word, &end), type);
  } else if (is_floating(type)) {
    item = ply_floating_item(ply_atof(word, std::strlen(word)));
  } else {
    ply_bad_ascii_type(type);
  }
  return item;
}

void get_ascii_item(const char *word, PlyValueType type, int32_t *int_value, uint32_t *uint_value,
                    double *double_value) {
  Item item = ply_run(false, [&] { return ply_ascii_word(word, type); });
  *int_value = item.int_value;
  *uint_value = item.uint_value;
  *double_value = item.double_value;
}

// ===========================================================================
// 9. Binary items

// A binary read that came short: the file ended (or could not be read) inside
// an item, or the item's type has no size.
[[noreturn]] static void ply_fread_failed(bool file_ended) {
  ply_fail(1, "PLY ERROR: fread() failed -- aborting.", file_ended);
}

[[noreturn]] static void ply_bad_binary_type(PlyValueType type) {
  ply_failf(-1, "get_binary_item: bad type = %d", ply_code(type));
}

static inline void ply_read_exactly(FILE *stream, void *buffer, size_t size) {
  if (ply_read_bytes(buffer, size, stream) != size) ply_fread_failed();
}

// Reads one item's bytes in host order; yields its size.
static inline int ply_read_item_bytes(FILE *stream, PlyEncoding encoding, PlyValueType type,
                                      unsigned char *bytes) {
  int code = ply_code(type);
  if (code < 0 || code > 8) ply_bad_binary_type(type);
  int size = ply_type_size_table[code];
  if (size == 0) ply_fread_failed(false);  // Invalid: nothing can be read as it
  if (size == 1) {
    int c = ply_getc(stream);
    if (c == EOF) ply_fread_failed();
    bytes[0] = static_cast<unsigned char>(c);
    return 1;
  }
  ply_read_exactly(stream, bytes, static_cast<size_t>(size));
  if (encoding != ply_host_encoding) ply_swap_item(bytes, static_cast<size_t>(size));
  return size;
}

static inline Item binary_item(FILE *stream, PlyEncoding encoding, PlyValueType type) {
  unsigned char bytes[8];
  ply_read_item_bytes(stream, encoding, type, bytes);
  return decode_table[ply_code(type)](bytes);
}

void get_binary_item(FILE *stream, PlyEncoding encoding, PlyValueType type, int32_t *int_value,
                     uint32_t *uint_value, double *double_value) {
  Item item = ply_run(false, [&] { return binary_item(stream, encoding, type); });
  *int_value = item.int_value;
  *uint_value = item.uint_value;
  *double_value = item.double_value;
}

// ===========================================================================
// 10. Records

static PlyElementDesc *ply_current_or_fail(PlyReader *reader) {
  if (reader->current_element == nullptr)
    ply_fail(-1, "ply_get_element: no current element (select a property of an element first)");
  return reader->current_element;
}

static inline void put_pointer(unsigned char *destination, void *pointer) {
  std::memcpy(destination, &pointer, sizeof pointer);
}

static inline size_t stored_size(PlyValueType type) {
  int code = ply_code(type);
  return code >= 0 && code <= 8 ? static_cast<size_t>(ply_type_size_table[code]) : 0;
}

static inline size_t file_size(PlyValueType type) {
  return static_cast<size_t>(ply_type_size_table[ply_code(type)]);
}

// A list's block: count items of the stored type, put at the stored offset.
static unsigned char *ply_list_block(unsigned char *record, int32_t offset, PlyValueType stored_type,
                                     int32_t count) {
  size_t bytes = ply_array_bytes(static_cast<uint64_t>(count), stored_size(stored_type));
  unsigned char *block = static_cast<unsigned char *>(ply_alloc(bytes));
  put_pointer(record + offset, block);
  return block;
}

// ===========================================================================
// 11. The plan of an element: what each property's reading takes, worked out from
// the descriptions once instead of for every item. It is a function of the
// descriptions alone (their types, offsets and store flags, and the byte order),
// so it is checked against them on every record and made again when any of them
// changed, however the caller changed them.

namespace {

// How a scalar from a binary run reaches the record.
enum class Store : uint8_t { Copy1, Copy2, Copy4, Copy8, QuietFloat, Convert };

struct ScalarStore {
  uint32_t at;  // where its bytes start in the run
  Store how;
  bool swap;          // its bytes are reversed first
  uint8_t size;       // its size in the file
  int32_t offset;     // where it goes in the record
  ConvertFn convert;  // Store::Convert: from the file type to the stored type
};

enum class AsciiKind : uint8_t { Integer, Floating, Bad };

struct PropertyPlan {
  bool list;
  bool stored;
  bool count_regular;  // list: the count is read and stored by the plan
  bool items_regular;  // every item is read (and stored) by the plan; else item by item
  bool same_type;      // stored items are the file's items (same type)
  AsciiKind value_kind, count_kind;
  PlyValueType value_type, stored_type, count_type, stored_count_type;
  uint8_t value_size, count_size;
  int32_t offset, count_offset;
  bool finish;              // same-type items need their bytes reversed or float NaNs made quiet
  bool count_byte;          // the count is a uchar, stored (if at all) as a uchar
  ConvertFn convert;        // item: file type to stored type
  ConvertFn convert_count;  // list: count type to stored count type
  CountFn count_of;         // list: the count's value
  // Binary: a run of scalars read with one call starts here when run_end > its index.
  int32_t run_end;
  uint32_t run_bytes;
  uint32_t first_store, store_count;
  bool run_of_words;  // every store of the run is a 4-byte copy, its bytes perhaps reversed
};

// Scalars read with one call hold at most this many bytes.
constexpr uint32_t kRunBytes = 1024;

// A description's fields that its plan depends on (everything but the name) and
// its store flag, as compared on every record, two 32-bit fields to a word. A
// scalar's plan uses the first two words and the flag; a list's all of them.
inline uint64_t fields(int32_t low, int32_t high) {
  return static_cast<uint32_t>(low) | uint64_t{static_cast<uint32_t>(high)} << 32;
}
inline uint64_t fields(PlyValueType low, PlyValueType high) {
  return fields(static_cast<int32_t>(low), static_cast<int32_t>(high));
}

struct Planned {
  uint64_t types;        // value_type, stored_type
  uint64_t place;        // stored_offset, list_flag
  uint64_t count_types;  // count_type, stored_count_type
  int32_t count_offset;  // stored_count_offset
  unsigned char flag;
  bool list;
};

inline Planned planned_of(const PlyPropertyDesc &d, unsigned char flag) {
  return Planned{fields(d.value_type, d.stored_type),
                 fields(d.stored_offset, d.list_flag),
                 fields(d.count_type, d.stored_count_type),
                 d.stored_count_offset,
                 flag,
                 d.list_flag != 0};
}

// Whether the description (and its flag) still is what the plan was made from.
inline bool still_planned(const Planned &seen, const PlyPropertyDesc &d, unsigned char flag) {
  uint64_t differ = (fields(d.value_type, d.stored_type) ^ seen.types) |
                    (fields(d.stored_offset, d.list_flag) ^ seen.place) | static_cast<uint64_t>(flag ^ seen.flag);
  if (seen.list)
    differ |= (fields(d.count_type, d.stored_count_type) ^ seen.count_types) |
              static_cast<uint32_t>(d.stored_count_offset ^ seen.count_offset);
  return differ == 0;
}

template <typename T>
inline T load_bytes(const unsigned char *from) {
  T v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

struct Plan {
  bool valid = false;
  PlyEncoding encoding{};
  PlyEncoding host{};
  int32_t count = 0;
  bool one_run = false;     // binary: the record is one run of scalars
  bool one_list = false;    // binary: the record is one list
  size_t capacity = 0;      // of the arrays, in properties
  Planned *seen = nullptr;  // the descriptions planned
  PropertyPlan *properties = nullptr;
  ScalarStore *stores = nullptr;
};


AsciiKind ascii_kind(PlyValueType type) {
  if (is_floating(type)) return AsciiKind::Floating;
  return ply_valid_type(type) ? AsciiKind::Integer : AsciiKind::Bad;
}


PropertyPlan plan_property(const PlyPropertyDesc &d, bool stored, bool reverse) {
  PropertyPlan p{};
  p.list = d.list_flag != 0;
  p.stored = stored;
  p.value_type = d.value_type;
  p.stored_type = d.stored_type;
  p.count_type = d.count_type;
  p.stored_count_type = d.stored_count_type;
  p.offset = d.stored_offset;
  p.count_offset = d.stored_count_offset;
  p.value_kind = ascii_kind(d.value_type);
  p.count_kind = ascii_kind(d.count_type);
  p.items_regular = ply_valid_type(d.value_type) && (!stored || ply_valid_type(d.stored_type));
  if (p.items_regular) {
    p.value_size = static_cast<uint8_t>(file_size(d.value_type));
    if (stored) {
      p.same_type = d.value_type == d.stored_type;
      p.finish = p.same_type && ((reverse && p.value_size > 1) || d.value_type == PlyValueType::Float);
      p.convert = convert_table[ply_code(d.value_type)][ply_code(d.stored_type)];
    }
  }
  p.count_regular =
      p.list && ply_valid_type(d.count_type) && (!stored || ply_valid_type(d.stored_count_type));
  if (p.count_regular) {
    p.count_size = static_cast<uint8_t>(file_size(d.count_type));
    p.count_of = count_table[ply_code(d.count_type)];
    if (stored) p.convert_count = convert_table[ply_code(d.count_type)][ply_code(d.stored_count_type)];
    p.count_byte =
        d.count_type == PlyValueType::UChar && (!stored || d.stored_count_type == PlyValueType::UChar);
  }
  return p;
}

ScalarStore plan_store(const PropertyPlan &p, uint32_t at, bool reverse) {
  ScalarStore s{at, Store::Convert, reverse && p.value_size > 1, p.value_size, p.offset, p.convert};
  if (p.same_type) {
    switch (p.value_type) {
      case PlyValueType::Float: s.how = Store::QuietFloat; break;
      case PlyValueType::Double: s.how = Store::Copy8; break;
      default: s.how = p.value_size == 1 ? Store::Copy1 : p.value_size == 2 ? Store::Copy2 : Store::Copy4;
    }
  }
  return s;
}

// Groups the binary scalars into runs: each run is read with one call.
void plan_runs(Plan &plan, bool reverse) {
  uint32_t stores = 0;
  int32_t i = 0;
  while (i < plan.count) {
    PropertyPlan &first = plan.properties[i];
    if (first.list || !first.items_regular) {
      ++i;
      continue;
    }
    first.first_store = stores;
    uint32_t bytes = 0;
    int32_t end = i;
    while (end < plan.count) {
      const PropertyPlan &p = plan.properties[end];
      if (p.list || !p.items_regular || bytes + p.value_size > kRunBytes) break;
      if (p.stored) plan.stores[stores++] = plan_store(p, bytes, reverse);
      bytes += p.value_size;
      ++end;
    }
    first.run_end = end;
    first.run_bytes = bytes;
    first.store_count = stores - first.first_store;
    first.run_of_words = true;
    for (uint32_t k = first.first_store; k < stores; ++k) {
      const ScalarStore &store = plan.stores[k];
      if (store.how != Store::Copy4 && store.how != Store::QuietFloat) first.run_of_words = false;
    }
    i = end;
  }
}

void make_plan(Plan &plan, const PlyReader *reader, const PlyElementDesc *element) {
  plan.valid = false;
  size_t count = element->property_count > 0 ? static_cast<size_t>(element->property_count) : 0;
  // The arrays have room for the reader's largest element (section 12).
  if (count > plan.capacity) ply_fail(-1, "ply_get_element: the current element is not one of the reader's");
  plan.count = static_cast<int32_t>(count);
  plan.encoding = reader->encoding;
  plan.host = ply_host_encoding;
  for (size_t i = 0; i < count; ++i) {
    const PlyPropertyDesc &d = *element->properties[i];
    plan.seen[i] = planned_of(d, element->store_flags[i]);
    plan.properties[i] =
        plan_property(d, element->store_flags[i] != 0, reader->encoding != ply_host_encoding);
  }
  plan.one_run = false;
  plan.one_list = false;
  if (reader->encoding != PlyEncoding::Ascii) {
    plan_runs(plan, reader->encoding != ply_host_encoding);
    plan.one_run = count > 0 && plan.properties[0].run_end == plan.count;
    plan.one_list = count == 1 && plan.properties[0].list;
  }
  plan.valid = true;
}

inline bool plan_matches(const Plan &plan, const PlyReader *reader, const PlyElementDesc *element) {
  if (!plan.valid || plan.count != element->property_count || plan.encoding != reader->encoding ||
      plan.host != ply_host_encoding)
    return false;
  for (int32_t i = 0; i < plan.count; ++i)
    if (!still_planned(plan.seen[i], *element->properties[i], element->store_flags[i])) return false;
  return true;
}

}  // namespace

// ===========================================================================
// 12. The reader's own state: how it takes lines from its stream, whether it
// reports its failures, and the plan of the element it reads. It lives in the
// reader's block, right after the PlyReader record, so that releasing the record
// (by ply_release_reader, or by a caller's own free) releases it too: nothing the
// reader knows of a stream outlives the reader, and a stream is never recognised
// by its address. The plan's arrays follow in the same block, sized for the
// largest element once the header has been read.

struct PlyReaderState {
  bool report_failures = false;
  PlyLineSource lines;
  Plan plan;
};

namespace {

struct ReaderBlock {
  PlyReader reader;
  PlyReaderState state;
};

// `n` rounded up to the alignment any type needs; false when that overflows.
bool aligned_size(size_t n, size_t &out) {
  constexpr size_t a = alignof(std::max_align_t);
  if (n > SIZE_MAX - (a - 1)) return false;
  out = (n + a - 1) / a * a;
  return true;
}

}  // namespace

static PlyReaderState &ply_state(const PlyReader *reader) {
  return reinterpret_cast<ReaderBlock *>(const_cast<PlyReader *>(reader))->state;
}

static PlyLineSource &ply_lines(const PlyReader *reader) { return ply_state(reader).lines; }

static bool ply_reports(const PlyReader *reader) { return ply_state(reader).report_failures; }

static PlyReader *ply_new_reader(FILE *stream, const PlyReadOptions &options) {
  ReaderBlock *block = new (ply_alloc(sizeof(ReaderBlock))) ReaderBlock{};
  block->reader =
      PlyReader{stream, static_cast<PlyEncoding>(0), 0.0f, 0, nullptr, 0, nullptr, 0, nullptr, nullptr};
  block->state.report_failures = options.report_failures;
  block->state.lines.whole_lines = ply_is_regular(stream);
  block->state.lines.budget = options.line_limit != 0 ? options.line_limit : SIZE_MAX;
  return &block->reader;
}

// Gives the reader's block room for the plan of its largest element; yields the
// reader where it now stands.
static PlyReader *ply_reserve_plans(PlyReader *reader) {
  size_t most = 0;
  for (int i = 0; i < reader->element_count; ++i)
    most = std::max(most, static_cast<size_t>(reader->elements[i]->property_count));
  size_t seen_at = 0, properties_at = 0, stores_at = 0;
  size_t seen_bytes = ply_array_bytes(most, sizeof(Planned));
  size_t properties_bytes = ply_array_bytes(most, sizeof(PropertyPlan));
  size_t stores_bytes = ply_array_bytes(most, sizeof(ScalarStore));
  if (!aligned_size(sizeof(ReaderBlock), seen_at) || seen_bytes > SIZE_MAX - seen_at ||
      !aligned_size(seen_at + seen_bytes, properties_at) || properties_bytes > SIZE_MAX - properties_at ||
      !aligned_size(properties_at + properties_bytes, stores_at) || stores_bytes > SIZE_MAX - stores_at)
    ply_allocation_failed(__LINE__, __FILE__);
  unsigned char *block =
      static_cast<unsigned char *>(ply_checked_realloc(reader, stores_at + stores_bytes));
  reader = reinterpret_cast<PlyReader *>(block);
  Plan &plan = ply_state(reader).plan;
  plan.valid = false;
  plan.capacity = most;
  plan.seen = reinterpret_cast<Planned *>(block + seen_at);
  plan.properties = reinterpret_cast<PropertyPlan *>(block + properties_at);
  plan.stores = reinterpret_cast<ScalarStore *>(block + stores_at);
  return reader;
}

static inline const Plan &plan_for(const PlyReader *reader, const PlyElementDesc *element) {
  Plan &plan = ply_state(reader).plan;
  if (!plan_matches(plan, reader, element)) make_plan(plan, reader, element);
  return plan;
}

// ===========================================================================
// 13. Ascii records

// A record line with no word left where the record needs one. A line cut short
// by a NUL byte says so; otherwise it ends as an early end of file would.
[[noreturn]] static void ply_ascii_line_ended() {
  if (ply_line_cut_at_nul) ply_fail(-1, "ply_get_element: a NUL byte in a record line of the ascii body");
  ply_fail(-1, "ply_get_element: unexpected end of file");
}

// The next word of the current ascii line, cut in place; a line with no word
// left ends as an early end of file would.
static inline char *ply_next_word(char *&cursor, size_t &length) {
  char *p = cursor;
  while (*p == ' ') ++p;
  if (*p == '\0') ply_ascii_line_ended();
  char *word = p;
  while (*p != ' ' && *p != '\0') ++p;
  length = static_cast<size_t>(p - word);
  if (*p != '\0') *p++ = '\0';
  cursor = p;
  return word;
}

// The next word of the line read as an integer, as get_ascii_item reads it.
static inline int64_t ply_next_ascii_integer(char *&cursor) {
  char *p = cursor;
  while (*p == ' ') ++p;
  if (*p == '\0') ply_ascii_line_ended();
  const char *end = nullptr;
  int64_t value = ply_parse_integer<true>(p, &end);
  p = const_cast<char *>(end);
  while (*p != ' ' && *p != '\0') ++p;  // what follows the digits in the word
  cursor = *p != '\0' ? p + 1 : p;
  return value;
}

// The next word of the line read as a floating value, as get_ascii_item reads
// it: a plain decimal word at once, anything else through ply_atof.
static inline double ply_next_ascii_floating(char *&cursor) {
  char *p = cursor;
  while (*p == ' ') ++p;
  if (*p == '\0') ply_ascii_line_ended();
  double value;
  const char *end = nullptr;
  if (ply_plain_decimal(p, &end, &value) && (*end == ' ' || *end == '\0')) {
    cursor = const_cast<char *>(*end != '\0' ? end + 1 : end);
    return value;
  }
  size_t length = 0;
  char *word = ply_next_word(cursor, length);
  return ply_atof(word, length);
}

[[noreturn]] static void ply_bad_ascii_word(char *&cursor, PlyValueType type) {
  size_t length = 0;
  ply_next_word(cursor, length);  // an empty line ends first, as the word is read first
  ply_bad_ascii_type(type);
}

// The next item of the line as get_ascii_item reads it, stored (when
// `destination` is not null) as store_item stores it.
static inline void ply_ascii_item(char *&cursor, AsciiKind kind, PlyValueType type,
                                  unsigned char *destination, PlyValueType stored_type) {
  if (kind == AsciiKind::Integer) {
    int64_t value = ply_next_ascii_integer(cursor);
    if (destination == nullptr) return;
    if (stored_type == PlyValueType::Int && type != PlyValueType::UInt) {
      int32_t n = ply_clamp_int(value);  // what store_item keeps of the item
      std::memcpy(destination, &n, sizeof n);
    } else {
      store_item(destination, stored_type, ply_integer_item(value, type));
    }
  } else if (kind == AsciiKind::Floating) {
    double value = ply_next_ascii_floating(cursor);
    if (destination == nullptr) return;
    if (stored_type == PlyValueType::Float) {
      float f = static_cast<float>(value);  // what store_item keeps of the item
      std::memcpy(destination, &f, sizeof f);
    } else {
      store_item(destination, stored_type, ply_floating_item(value));
    }
  } else {
    ply_bad_ascii_word(cursor, type);
  }
}

// A list's count, stored when `destination` is not null; its value is the item's int value.
static inline int32_t ply_ascii_count(char *&cursor, AsciiKind kind, PlyValueType type,
                                      unsigned char *destination, PlyValueType stored_type) {
  Item item;
  if (kind == AsciiKind::Integer)
    item = ply_integer_item(ply_next_ascii_integer(cursor), type);
  else if (kind == AsciiKind::Floating)
    item = ply_floating_item(ply_next_ascii_floating(cursor));
  else
    ply_bad_ascii_word(cursor, type);
  if (destination != nullptr) store_item(destination, stored_type, item);
  return item.int_value;
}

// Whether a list of `count` items can fit in what is left of the line: each takes
// at least 2 bytes but the last, 1.
static inline bool ply_ascii_list_fits(const char *cursor, int32_t count) {
  size_t left = ply_line_length - static_cast<size_t>(cursor - ply_line_buffer);
  return static_cast<uint64_t>(count) <= (static_cast<uint64_t>(left) + 1) / 2;
}

// A list that cannot fit in its line: its items are read one by one, as they
// would be, and stored into a scratch item, so that the first failure met (a bad
// type, a bad stored type, or the end of the line) is the one reported; its
// block is never requested.
[[noreturn]] [[gnu::noinline]] static void ply_ascii_list_fails(char *&cursor, const PropertyPlan &p) {
  unsigned char scratch[8];
  for (;;)
    ply_ascii_item(cursor, p.value_kind, p.value_type, p.stored ? scratch : nullptr, p.stored_type);
}

static void ply_read_ascii_element(PlyReader *reader, const PlyElementDesc *element, void *record) {
  const Plan &plan = plan_for(reader, element);
  PlyLineSource &lines = ply_lines(reader);
  size_t taken = 0;
  PlyLine status = ply_read_line(reader->stream, lines, taken);
  if (status == PlyLine::End) ply_fail(-1, "ply_get_element: unexpected end of file", true);
  if (status == PlyLine::TooLong)
    ply_failf(-1, "ply_get_element: a record line longer than %llu bytes",
              static_cast<unsigned long long>(lines.budget));
  unsigned char *base = static_cast<unsigned char *>(record);
  char *cursor = ply_line_buffer;
  for (int32_t i = 0; i < plan.count; ++i) {
    const PropertyPlan &p = plan.properties[i];
    if (!p.list) {
      ply_ascii_item(cursor, p.value_kind, p.value_type, p.stored ? base + p.offset : nullptr, p.stored_type);
      continue;
    }
    int32_t count = ply_ascii_count(cursor, p.count_kind, p.count_type,
                                    p.stored ? base + p.count_offset : nullptr, p.stored_count_type);
    if (count <= 0) {
      if (p.stored) put_pointer(base + p.offset, nullptr);
      continue;
    }
    if (!ply_ascii_list_fits(cursor, count)) ply_ascii_list_fails(cursor, p);
    if (!p.stored) {
      for (int32_t k = 0; k < count; ++k)
        ply_ascii_item(cursor, p.value_kind, p.value_type, nullptr, p.stored_type);
      continue;
    }
    unsigned char *block = ply_list_block(base, p.offset, p.stored_type, count);
    size_t step = stored_size(p.stored_type);
    for (int32_t k = 0; k < count; ++k)
      ply_ascii_item(cursor, p.value_kind, p.value_type, block + static_cast<size_t>(k) * step,
                     p.stored_type);
  }
}

void ply_read_ascii_record(PlyReader *reader, void *record) {
  ply_run(ply_reports(reader), [&] { ply_read_ascii_element(reader, ply_current_or_fail(reader), record); });
}

// ===========================================================================
// 14. Binary records

namespace {

// Items read straight into a block of their own type: in host order, with any
// signalling float NaN made quiet, as converting them one by one would.
void finish_same_type_items(unsigned char *block, size_t count, PlyValueType type, bool reverse) {
  size_t size = file_size(type);
  if (reverse && size == 4) {
    for (size_t k = 0; k < count; ++k) ply_swap_item(block + k * 4, 4);
  } else if (reverse) {
    for (size_t k = 0; k < count; ++k) ply_swap_item(block + k * size, size);
  }
  if (type != PlyValueType::Float) return;
  for (size_t k = 0; k < count; ++k) {
    uint32_t bits;
    std::memcpy(&bits, block + k * 4, 4);
    uint32_t quiet = quiet_float_bits(bits);
    if (quiet != bits) std::memcpy(block + k * 4, &quiet, 4);
  }
}

// Puts items of one type (bytes in file order) at destination + k * step.
void convert_items(unsigned char *bytes, size_t count, const PropertyPlan &p, bool reverse,
                   unsigned char *destination, size_t step) {
  size_t size = p.value_size;
  if (reverse)
    for (size_t k = 0; k < count; ++k) ply_swap_item(bytes + k * size, size);
  for (size_t k = 0; k < count; ++k) p.convert(bytes + k * size, destination + k * step);
}

// Stores one scalar of a run. The run's bytes may be stdio's own buffer, so
// they are only read.
[[gnu::always_inline]] inline void apply_store(const ScalarStore &s, const unsigned char *run,
                                               unsigned char *base) {
  const unsigned char *from = run + s.at;
  unsigned char *to = base + s.offset;
  switch (s.how) {
    case Store::Copy1: *to = *from; break;
    case Store::Copy2: {
      uint16_t v = load_bytes<uint16_t>(from);
      if (s.swap) v = ply_swap16(v);
      std::memcpy(to, &v, 2);
      break;
    }
    case Store::Copy4:
    case Store::QuietFloat: {
      uint32_t v = load_bytes<uint32_t>(from);
      if (s.swap) v = ply_swap32(v);
      if (s.how == Store::QuietFloat) v = quiet_float_bits(v);
      std::memcpy(to, &v, 4);
      break;
    }
    case Store::Copy8: {
      unsigned char v[8];
      std::memcpy(v, from, 8);
      if (s.swap) ply_swap_item(v, 8);
      std::memcpy(to, v, 8);
      break;
    }
    case Store::Convert: {
      if (!s.swap) {
        s.convert(from, to);
        break;
      }
      unsigned char v[8];
      std::memcpy(v, from, s.size);
      ply_swap_item(v, s.size);
      s.convert(v, to);
      break;
    }
  }
}

}  // namespace

// Lists above this many bytes are first checked against what is left of a
// regular file; smaller ones are simply read.
constexpr uint64_t kListCheckBytes = 1u << 16;

// Reads a run of scalars with one call and stores the selected ones. A short
// read stores the items it holds whole, as reading them one by one would, and
// fails where that would.
static inline void ply_read_scalar_run(FILE *stream, const Plan &plan, const PropertyPlan &first,
                                       unsigned char *base) {
  const ScalarStore *s = plan.stores + first.first_store;
  const ScalarStore *end = s + first.store_count;
  size_t bytes = first.run_bytes;
  if (ply_buffered(stream) >= bytes) {
    // Read where stdio holds them, as getc_unlocked would take them.
    const unsigned char *run = reinterpret_cast<const unsigned char *>(ply_buffer_start(stream));
    if (first.run_of_words) {
      // The usual vertex: floats and ints as they are, or byte-swapped.
      for (; s != end; ++s) {
        uint32_t v = load_bytes<uint32_t>(run + s->at);
        if (s->swap) v = ply_swap32(v);
        if (s->how == Store::QuietFloat) v = quiet_float_bits(v);
        std::memcpy(base + s->offset, &v, 4);
      }
    } else {
      for (; s != end; ++s) apply_store(*s, run, base);
    }
    ply_consume_buffered(stream, bytes);
    return;
  }
  unsigned char run[kRunBytes];
  size_t got = ply_read_bytes(run, bytes, stream);
  if (got == bytes) {
    for (; s != end; ++s) apply_store(*s, run, base);
    return;
  }
  for (; s != end && s->at + s->size <= got; ++s) apply_store(*s, run, base);
  ply_fread_failed();
}

// Skips a list's items, read in chunks.
static void ply_skip_items(FILE *stream, size_t count, size_t size) {
  unsigned char chunk[4096];
  size_t per_chunk = sizeof chunk / size;
  while (count > 0) {
    size_t n = count < per_chunk ? count : per_chunk;
    if (ply_take(stream, chunk, n * size) != n * size) ply_fread_failed();
    count -= n;
  }
}

// A list's items, after its count (positive), the general way.
[[gnu::noinline]] static void ply_read_list_items(PlyReader *reader, const PropertyPlan &p,
                                                  unsigned char *base, int32_t count, bool reverse) {
  FILE *stream = reader->stream;
  if (!ply_valid_type(p.value_type)) {
    int code = ply_code(p.value_type);
    if (code < 0 || code > 8) ply_bad_binary_type(p.value_type);
    ply_fread_failed(false);  // Invalid: nothing can be read as it
  }
  size_t size = file_size(p.value_type);
  if (!p.stored) {
    ply_skip_items(stream, static_cast<size_t>(count), size);
    return;
  }
  if (!p.items_regular) {
    // A bad stored type (its block holds no bytes): the first item is read, and
    // storing it fails, as it would item by item.
    unsigned char *block = ply_list_block(base, p.offset, p.stored_type, count);
    store_item(block, p.stored_type, binary_item(stream, reader->encoding, p.value_type));
  }
  uint64_t file_bytes = static_cast<uint64_t>(count) * size;
  if (file_bytes > kListCheckBytes) {
    int64_t left = ply_bytes_left(stream);
    if (left >= 0 && file_bytes > static_cast<uint64_t>(left)) ply_fread_failed();
  }
  unsigned char *block = ply_list_block(base, p.offset, p.stored_type, count);
  if (p.same_type) {
    // The block holds count * size bytes, so their number fits in size_t.
    size_t bytes = static_cast<size_t>(file_bytes);
    size_t got = ply_take(stream, block, bytes);
    finish_same_type_items(block, got / size, p.value_type, reverse);
    if (got != bytes) ply_fread_failed();
    return;
  }
  size_t step = stored_size(p.stored_type);
  unsigned char chunk[4096];
  size_t per_chunk = sizeof chunk / size;
  size_t remaining = static_cast<size_t>(count);
  unsigned char *destination = block;
  while (remaining > 0) {
    size_t n = remaining < per_chunk ? remaining : per_chunk;
    size_t got = ply_take(stream, chunk, n * size);
    if (got != n * size) {
      convert_items(chunk, got / size, p, reverse, destination, step);
      ply_fread_failed();
    }
    convert_items(chunk, n, p, reverse, destination, step);
    destination += n * step;
    remaining -= n;
  }
}

[[gnu::noinline]] static int32_t ply_read_list_count(PlyReader *reader, const PropertyPlan &p,
                                                     unsigned char *base) {
  if (p.count_regular) {
    unsigned char bytes[8];
    ply_read_item_bytes(reader->stream, reader->encoding, p.count_type, bytes);
    if (p.stored) p.convert_count(bytes, base + p.count_offset);
    return p.count_of(bytes);
  }
  Item item = binary_item(reader->stream, reader->encoding, p.count_type);
  if (p.stored) store_item(base + p.count_offset, p.stored_count_type, item);
  return item.int_value;
}

static inline void ply_read_binary_list(PlyReader *reader, const PropertyPlan &p, unsigned char *base,
                                        bool reverse) {
  int32_t count;
  if (p.count_byte) {
    // A uchar count, the usual face list's.
    unsigned char byte;
    if (ply_take(reader->stream, &byte, 1) != 1) ply_fread_failed();
    if (p.stored) base[p.count_offset] = byte;
    count = byte;
  } else {
    count = ply_read_list_count(reader, p, base);
  }
  if (count <= 0) {
    if (p.stored) put_pointer(base + p.offset, nullptr);
    return;
  }
  if (p.stored && p.same_type && static_cast<uint64_t>(count) * p.value_size <= kListCheckBytes) {
    // A short list of the stored type: its bytes go straight into its block.
    size_t bytes = static_cast<size_t>(count) * p.value_size;
    unsigned char *block = static_cast<unsigned char *>(ply_alloc(bytes));
    put_pointer(base + p.offset, block);
    size_t got = ply_take(reader->stream, block, bytes);
    if (p.finish) {
      if (p.value_size == 4 && p.value_type != PlyValueType::Float) {
        // Big-endian ints, the usual face list's.
        for (size_t k = 0; k < got / 4; ++k) ply_swap_item(block + k * 4, 4);
      } else {
        finish_same_type_items(block, got / p.value_size, p.value_type, reverse);
      }
    }
    if (got != bytes) ply_fread_failed();
    return;
  }
  ply_read_list_items(reader, p, base, count, reverse);
}

[[gnu::noinline]] static void ply_read_binary_properties(PlyReader *reader, const Plan &plan,
                                                         unsigned char *base, bool reverse) {
  int32_t i = 0;
  while (i < plan.count) {
    const PropertyPlan &p = plan.properties[i];
    if (p.run_end > i) {
      ply_read_scalar_run(reader->stream, plan, p, base);
      i = p.run_end;
    } else if (p.list) {
      ply_read_binary_list(reader, p, base, reverse);
      ++i;
    } else {
      // A scalar the plan does not take: read and stored one by one, which fails.
      Item item = binary_item(reader->stream, reader->encoding, p.value_type);
      if (p.stored) store_item(base + p.offset, p.stored_type, item);
      ++i;
    }
  }
}

[[gnu::always_inline]] static inline void ply_read_binary_element(PlyReader *reader, const PlyElementDesc *element,
                                                                 void *record) {
  const Plan &plan = plan_for(reader, element);
  unsigned char *base = static_cast<unsigned char *>(record);
  bool reverse = reader->encoding != ply_host_encoding;
  // The usual vertex and face records, straight to their reading.
  if (plan.one_run) return ply_read_scalar_run(reader->stream, plan, plan.properties[0], base);
  if (plan.one_list) return ply_read_binary_list(reader, plan.properties[0], base, reverse);
  ply_read_binary_properties(reader, plan, base, reverse);
}

void ply_read_binary_record(PlyReader *reader, void *record) {
  ply_run(ply_reports(reader), [&] { ply_read_binary_element(reader, ply_current_or_fail(reader), record); });
}

void ply_get_element(PlyReader *reader, void *record) {
  ply_run(ply_reports(reader), [&] {
    const PlyElementDesc *element = ply_current_or_fail(reader);
    if (reader->encoding == PlyEncoding::Ascii)
      ply_read_ascii_element(reader, element, record);
    else
      ply_read_binary_element(reader, element, record);
  });
}
