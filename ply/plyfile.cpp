// The PLY reader: header parsing, property selection and record reading.
//
// What the caller sees (every value stored, every message and exit code, the
// stream position after each call) is the plain item-by-item reading described
// in plyfile.h: get_binary_item or get_ascii_item for every item, then
// store_item. The record readers get there faster, through the same conversion
// functions: they read runs of binary scalars and whole lists with one call,
// copy items whose stored type is their file type, cut ascii lines in place and
// read stdio without per-call locking.
//
// Every size computed from file data is checked before it is used, so that no
// count can wrap an allocation on a 32-bit host; a list that cannot fit in what
// is left of its line (ascii) or of a regular file (binary) ends as the short
// read it would become, before its block is allocated.

// 64-bit file offsets on 32-bit POSIX hosts, for the length of large files.
#define _FILE_OFFSET_BITS 64

#include "plyfile.h"

#include <sys/stat.h>
#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include <cerrno>
#include <charconv>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

const char* const ply_type_name_table[9] = {
  "invalid", "char", "short", "int", "uchar", "ushort", "uint", "float", "double",
};
const int ply_type_size_table[9] = {0, 1, 2, 4, 1, 2, 4, 4, 8};

PlyEncoding ply_host_encoding = static_cast<PlyEncoding>(0);
bool ply_sizes_verified = false;

// ---------------------------------------------------------------------------
// Failures: printed with their exit, or, inside a PlyReportFailures, thrown.

static int ply_report_depth = 0;

PlyFailure::PlyFailure(int exit_code, const char* message) noexcept : exit_code_(exit_code) {
  std::snprintf(message_, sizeof message_, "%s", message);
}

PlyReportFailures::PlyReportFailures() noexcept { ++ply_report_depth; }
PlyReportFailures::~PlyReportFailures() { --ply_report_depth; }

// Ends the process with the message (its line feed added), or reports it.
[[noreturn]] static void ply_fail(int code, const char* message) {
  if (ply_report_depth > 0) throw PlyFailure(code, message);
  std::fprintf(stderr, "%s\n", message);
  std::exit(code);
}

[[gnu::format(printf, 2, 3)]] [[noreturn]] static void ply_failf(int code, const char* format, ...) {
  char message[160];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  ply_fail(code, message);
}

// ---------------------------------------------------------------------------
// Host stdio without per-call locking (the reader is single-threaded by
// contract), and the length of a regular file. These are the reader's only host
// differences.

static inline int ply_getc(FILE* stream) {
#if defined(_WIN32)
  return _getc_nolock(stream);
#else
  return getc_unlocked(stream);
#endif
}

static inline size_t ply_read_bytes(void* buffer, size_t size, FILE* stream) {
#if defined(_MSC_VER)
  return _fread_nolock(buffer, 1, size, stream);
#elif defined(__GLIBC__)
  return fread_unlocked(buffer, 1, size, stream);
#else
  return fread(buffer, 1, size, stream);
#endif
}

// The bytes between the stream's position and its end when it reads a regular
// file; -1 when that is unknown (a pipe, a stream in memory).
static int64_t ply_bytes_left(FILE* stream) {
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

// ---------------------------------------------------------------------------
// Allocation: every failure reports the requesting line and the name of its
// source file, then ends the process (or is reported), so no caller ever goes
// on with a null block.

[[noreturn]] static void ply_allocation_failed(int line, const char* file) {
  const char* name = file;
  for (const char* p = file; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  ply_failf(1, "Memory allocation bombed on line %d in %s", line, name);
}

void* ply_checked_alloc(size_t size, int line, const char* file) {
  void* block = std::malloc(size);
  if (block == nullptr && size != 0) ply_allocation_failed(line, file);
  return block;
}

static void* ply_checked_realloc(void* block, size_t size, int line = __builtin_LINE(),
                                 const char* file = __builtin_FILE()) {
  void* grown = std::realloc(block, size);
  if (grown == nullptr && size != 0) ply_allocation_failed(line, file);
  return grown;
}

static char* ply_checked_strdup(const char* text, int line = __builtin_LINE(), const char* file = __builtin_FILE()) {
  size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy == nullptr) ply_allocation_failed(line, file);
  std::memcpy(copy, text, size);
  return copy;
}

// count * size in bytes; a product that size_t cannot hold is a request no host
// can grant, reported as the failed allocation it would be.
static size_t ply_array_bytes(uint64_t count, size_t size, int line = __builtin_LINE(),
                              const char* file = __builtin_FILE()) {
  if (size != 0 && count > SIZE_MAX / size) ply_allocation_failed(line, file);
  return static_cast<size_t>(count) * size;
}

static double ply_atof(const char* word, size_t length);
[[noreturn]] static void ply_fread_failed();

// ---------------------------------------------------------------------------
// Texts and types

int ply_same_text(const char* a, const char* b) { return std::strcmp(a, b) == 0 ? 1 : 0; }

PlyValueType ply_type_code(const char* name) {
  for (int code = 1; code <= 8; ++code)
    if (ply_same_text(name, ply_type_name_table[code])) return static_cast<PlyValueType>(code);
  return PlyValueType::Invalid;
}

void ply_verify_type_sizes() {
  const int host_sizes[9] = {0,
                             static_cast<int>(sizeof(char)),
                             static_cast<int>(sizeof(short)),
                             static_cast<int>(sizeof(int)),
                             static_cast<int>(sizeof(unsigned char)),
                             static_cast<int>(sizeof(unsigned short)),
                             static_cast<int>(sizeof(unsigned int)),
                             static_cast<int>(sizeof(float)),
                             static_cast<int>(sizeof(double))};
  for (int code = 1; code <= 8; ++code) {
    if (ply_type_size_table[code] != host_sizes[code]) {
      if (ply_report_depth == 0) std::fputs("ply: Type sizes do not match built-in types\n", stderr);
      ply_fail(1, ply_report_depth == 0 ? "ply: Exiting..." : "ply: Type sizes do not match built-in types");
    }
  }
  ply_sizes_verified = true;
}

static inline bool ply_valid_type(PlyValueType type) {
  int code = static_cast<int>(type);
  return code >= 1 && code <= 8;
}

static inline int ply_code(PlyValueType type) { return static_cast<int>(type); }

// ---------------------------------------------------------------------------
// Line reading. ply_line_buffer holds the current line, tabs turned to blanks and
// ended by a NUL where the text ends (at its LF, CR or first NUL byte); words are
// cut in it in place. ply_line_copy keeps the text before cutting. Both buffers,
// and the word arrays, grow by doubling.

static char* ply_line_buffer = nullptr;
static size_t ply_line_capacity = 0;
static size_t ply_line_length = 0;  // of the current line's text
static char* ply_line_copy = nullptr;
static size_t ply_line_copy_capacity = 0;

static void ply_grow_line_buffer(size_t needed) {
  size_t capacity = ply_line_capacity ? ply_line_capacity : 4096;
  while (capacity < needed) {
    if (capacity > SIZE_MAX / 2) ply_allocation_failed(__LINE__, __FILE__);
    capacity *= 2;
  }
  ply_line_buffer = static_cast<char*>(ply_checked_realloc(ply_line_buffer, capacity));
  ply_line_capacity = capacity;
}

// Reads the next line into ply_line_buffer and yields false at end of file. The
// text stops at the first LF, CR or NUL, tabs turned to blanks. After an LF the
// stream stands behind it; after a CR behind it and one LF that follows at once.
// A NUL ends the text, but the line (and so what is consumed) still runs to the
// LF. This reads byte by byte; ply_read_line takes a faster way where it can.
static bool ply_read_line_bytewise(FILE* stream) {
  if (ply_line_capacity == 0) ply_grow_line_buffer(1);
  // Kept in locals: stores through the buffer could otherwise alias the globals.
  char* buffer = ply_line_buffer;
  size_t capacity = ply_line_capacity;
  size_t length = 0;
  bool consumed = false;  // a byte other than text: a terminator, a NUL, a control byte
  int c;
  for (;;) {
    c = ply_getc(stream);
    if (c <= '\r') {
      if (c == EOF || c == '\n' || c == '\r' || c == '\0') break;
      consumed = true;
      if (c == '\t') c = ' ';
    }
    if (length + 1 >= capacity) {
      ply_grow_line_buffer(length + 2);
      buffer = ply_line_buffer;
      capacity = ply_line_capacity;
    }
    buffer[length++] = static_cast<char>(c);
  }
  if (c == EOF && length == 0 && !consumed) return false;
  buffer[length] = '\0';
  ply_line_length = length;
  if (c == '\r') {
    int next = ply_getc(stream);
    if (next != '\n' && next != EOF) std::ungetc(next, stream);
  } else if (c == '\0') {
    // The text ends here; the line, and what is consumed, runs on to its LF.
    do c = ply_getc(stream);
    while (c != '\n' && c != EOF);
  }
  return true;
}

#if defined(__GLIBC__)
// The stream of the reader opened last, while it is read by whole lines: getdelim
// finds the LF in stdio's buffer at once. It must be a regular file, because a
// lone CR ends a line before its LF and the bytes after it are then given back
// (fseek); after one lone CR the stream is read byte by byte.
static FILE* ply_bulk_stream = nullptr;

static void ply_choose_line_reading(FILE* stream) {
  int descriptor = fileno(stream);
  struct stat status;
  bool regular = descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  ply_bulk_stream = regular ? stream : nullptr;
}

static void ply_forget_line_reading(FILE* stream) {
  if (ply_bulk_stream == stream) ply_bulk_stream = nullptr;
}

static bool ply_read_line(FILE* stream) {
  if (stream != ply_bulk_stream) return ply_read_line_bytewise(stream);
  ssize_t read = getdelim(&ply_line_buffer, &ply_line_capacity, '\n', stream);
  if (read < 0) {
    if (errno == ENOMEM || errno == EOVERFLOW) ply_allocation_failed(__LINE__, __FILE__);
    return false;
  }
  char* line = ply_line_buffer;
  size_t consumed = static_cast<size_t>(read);
  size_t length = std::strlen(line);  // the text ends at a NUL
  if (length == consumed && length > 0 && line[length - 1] == '\n') --length;
  if (void* cr = std::memchr(line, '\r', length)) {
    size_t at = static_cast<size_t>(static_cast<char*>(cr) - line);
    size_t after = at + 1;
    if (after < consumed && line[after] == '\n') ++after;
    if (after < consumed) {
      // A lone CR: the line ends there, and the stream gives back what follows.
      if (std::fseek(stream, -static_cast<long>(consumed - after), SEEK_CUR) != 0) ply_fread_failed();
      ply_bulk_stream = nullptr;
    }
    length = at;
  }
  line[length] = '\0';
  for (char* tab = static_cast<char*>(std::memchr(line, '\t', length)); tab != nullptr;
       tab = static_cast<char*>(std::memchr(tab + 1, '\t', length - static_cast<size_t>(tab + 1 - line))))
    *tab = ' ';
  ply_line_length = length;
  return true;
}
#else
static void ply_choose_line_reading(FILE*) {}
static void ply_forget_line_reading(FILE*) {}
static bool ply_read_line(FILE* stream) { return ply_read_line_bytewise(stream); }
#endif

// Doubles a word array; on a failure the array is released before it is reported.
static char** ply_grow_words(char** words, size_t& capacity) {
  size_t grown = capacity * 2;
  void* block = grown <= SIZE_MAX / sizeof(char*) ? std::realloc(words, grown * sizeof(char*)) : nullptr;
  if (block == nullptr) {
    std::free(words);
    ply_allocation_failed(__LINE__, __FILE__);
  }
  capacity = grown;
  return static_cast<char**>(block);
}

char** ply_split_line(FILE* stream, int* word_count, char** line_copy) {
  if (!ply_read_line(stream)) {
    *word_count = 0;
    *line_copy = nullptr;
    return nullptr;
  }
  size_t size = ply_line_length + 1;
  if (size > ply_line_copy_capacity) {
    ply_line_copy = static_cast<char*>(ply_checked_realloc(ply_line_copy, size));
    ply_line_copy_capacity = size;
  }
  std::memcpy(ply_line_copy, ply_line_buffer, size);

  // Room for 10 words, doubled whenever it is full.
  size_t capacity = 10;
  char** words = static_cast<char**>(ply_checked_alloc(capacity * sizeof(char*)));
  size_t count = 0;
  char* p = ply_line_buffer;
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

// ---------------------------------------------------------------------------
// Header

static void ply_release_element(PlyElementDesc* element) {
  for (int i = 0; i < element->property_count; ++i) {
    std::free(element->properties[i]->property_name);
    std::free(element->properties[i]);
  }
  std::free(element->properties);
  std::free(element->store_flags);
  std::free(element->element_name);
  std::free(element);
}

void ply_release_reader(PlyReader* reader) {
  if (reader == nullptr) return;
  ply_forget_line_reading(reader->stream);
  for (int i = 0; i < reader->element_count; ++i) ply_release_element(reader->elements[i]);
  std::free(reader->elements);
  for (int i = 0; i < reader->comment_count; ++i) std::free(reader->comment_texts[i]);
  std::free(reader->comment_texts);
  for (int i = 0; i < reader->info_count; ++i) std::free(reader->info_texts[i]);
  std::free(reader->info_texts);
  std::free(reader);
}

// Makes room for one more entry in a description array, whose capacity is the
// smallest power of two that holds its count: the first entry is a fresh block,
// and the array doubles whenever a count that is a power of two grows.
template <typename T>
static void ply_reserve_entry(T**& array, int32_t count) {
  if (count == INT32_MAX) ply_allocation_failed(__LINE__, __FILE__);
  if (count == 0) {
    array = static_cast<T**>(ply_checked_alloc(sizeof(T*)));
  } else if ((count & (count - 1)) == 0) {
    array = static_cast<T**>(ply_checked_realloc(array, ply_array_bytes(uint64_t{2} * static_cast<uint32_t>(count),
                                                                        sizeof(T*))));
  }
}

static inline int32_t ply_atoi(const char* text);

// Each new description joins the reader before anything else is allocated for
// it, so that a failure part way leaves everything reachable for the release.
int ply_declare_element(PlyReader* reader, char** words, int word_count) {
  if (word_count < 3) return 0;
  ply_reserve_entry(reader->elements, reader->element_count);
  PlyElementDesc* element = static_cast<PlyElementDesc*>(ply_checked_alloc(sizeof(PlyElementDesc)));
  *element = PlyElementDesc{nullptr, ply_atoi(words[2]), 0, nullptr, nullptr};
  reader->elements[reader->element_count++] = element;
  element->element_name = ply_checked_strdup(words[1]);
  return 1;
}

int ply_declare_property(PlyReader* reader, char** words, int word_count) {
  if (reader->element_count == 0) return 0;
  bool list = word_count >= 2 && ply_same_text(words[1], "list");
  if (word_count < (list ? 5 : 3)) return 0;
  PlyElementDesc* element = reader->elements[reader->element_count - 1];
  ply_reserve_entry(element->properties, element->property_count);
  PlyPropertyDesc* property = static_cast<PlyPropertyDesc*>(ply_checked_alloc(sizeof(PlyPropertyDesc)));
  if (list) {
    *property = PlyPropertyDesc{nullptr, ply_type_code(words[3]), PlyValueType::Invalid, 0, 1,
                                ply_type_code(words[2]), PlyValueType::Invalid, 0};
  } else {
    *property = PlyPropertyDesc{nullptr, ply_type_code(words[1]), PlyValueType::Invalid, 0, 0,
                                PlyValueType::Invalid, PlyValueType::Invalid, 0};
  }
  element->properties[element->property_count++] = property;
  property->property_name = ply_checked_strdup(words[list ? 4 : 2]);
  return 1;
}

static void ply_keep_text(char**& texts, int32_t& count, const char* text) {
  ply_reserve_entry(texts, count);
  texts[count] = ply_checked_strdup(text);
  ++count;
}

void ply_keep_comment(PlyReader* reader, const char* text) {
  ply_keep_text(reader->comment_texts, reader->comment_count, text);
}

void ply_keep_info(PlyReader* reader, const char* text) { ply_keep_text(reader->info_texts, reader->info_count, text); }

// The free text of a comment or obj_info line: the kept copy after the keyword
// (wherever the keyword stands) and the blanks that follow it.
static const char* ply_text_after_keyword(char* const* words, const char* copy) {
  const char* text = copy + (words[0] - ply_line_buffer) + std::strlen(words[0]);
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// Handles one header line; false when it rejects the header. Sets `done` at end_header.
static bool ply_header_line(PlyReader* reader, char** words, int count, const char* copy, bool& have_format,
                            bool& done) {
  if (count == 0) return true;
  const char* keyword = words[0];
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
    return ply_declare_element(reader, words, count) != 0;
  } else if (ply_same_text(keyword, "property")) {
    return ply_declare_property(reader, words, count) != 0;
  } else if (ply_same_text(keyword, "comment")) {
    ply_keep_comment(reader, ply_text_after_keyword(words, copy));
  } else if (ply_same_text(keyword, "obj_info")) {
    ply_keep_info(reader, ply_text_after_keyword(words, copy));
  } else if (ply_same_text(keyword, "end_header")) {
    done = true;
  }
  return true;
}

// The header's lines after the first; false when they reject it.
static bool ply_read_header_lines(PlyReader* reader, char**& words) {
  bool have_format = false;
  for (;;) {
    int count = 0;
    char* copy = nullptr;
    words = ply_split_line(reader->stream, &count, &copy);
    if (words == nullptr) break;  // end of file ends the header
    bool done = false;
    bool accepted = ply_header_line(reader, words, count, copy, have_format, done);
    std::free(words);
    words = nullptr;
    if (!accepted) return false;
    if (done) break;
  }
  return have_format;
}

// A new array of new copies of the element names; on a failure part way the
// copies made so far are released.
static char** ply_copy_names(const PlyReader* reader) {
  size_t count = static_cast<size_t>(reader->element_count);
  char** names = static_cast<char**>(ply_checked_alloc(ply_array_bytes(count, sizeof(char*))));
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

PlyReader* ply_open_header(FILE* stream, int* element_count, char*** element_names) {
  if (stream == nullptr) return nullptr;
  if (static_cast<int>(ply_host_encoding) == 0) ply_host_encoding = PlyEncoding::BinaryLittleEndian;
  if (!ply_sizes_verified) ply_verify_type_sizes();

  PlyReader* reader = static_cast<PlyReader*>(ply_checked_alloc(sizeof(PlyReader)));
  *reader = PlyReader{stream, static_cast<PlyEncoding>(0), 0.0f, 0, nullptr, 0, nullptr, 0, nullptr, nullptr};
  ply_choose_line_reading(stream);
  char** words = nullptr;
  char** names = nullptr;
  try {
    int count = 0;
    char* copy = nullptr;
    words = ply_split_line(stream, &count, &copy);
    bool accepted = words != nullptr && count > 0 && ply_same_text(words[0], "ply");
    std::free(words);
    words = nullptr;
    if (!accepted || !ply_read_header_lines(reader, words)) {
      ply_release_reader(reader);
      return nullptr;
    }
    for (int i = 0; i < reader->element_count; ++i) {
      PlyElementDesc* element = reader->elements[i];
      size_t flags = static_cast<size_t>(element->property_count);
      element->store_flags = static_cast<unsigned char*>(ply_checked_alloc(flags));
      if (flags > 0) std::memset(element->store_flags, 0, flags);
    }
    names = ply_copy_names(reader);
  } catch (...) {
    std::free(words);
    ply_release_reader(reader);
    throw;
  }
  *element_count = reader->element_count;
  *element_names = names;
  return reader;
}

PlyElementDesc* ply_lookup_element(PlyReader* reader, const char* name) {
  for (int i = 0; i < reader->element_count; ++i)
    if (ply_same_text(reader->elements[i]->element_name, name)) return reader->elements[i];
  return nullptr;
}

PlyPropertyDesc* ply_lookup_property(PlyElementDesc* element, const char* name, int* index) {
  for (int i = 0; i < element->property_count; ++i) {
    if (ply_same_text(element->properties[i]->property_name, name)) {
      *index = i;
      return element->properties[i];
    }
  }
  *index = -1;
  return nullptr;
}

PlyPropertyDesc** ply_element_layout(PlyReader* reader, const char* element_name, int* record_count,
                                     int* property_count) {
  PlyElementDesc* element = ply_lookup_element(reader, element_name);
  if (element == nullptr) return nullptr;
  size_t count = static_cast<size_t>(element->property_count);
  size_t bytes = ply_array_bytes(count, sizeof(PlyPropertyDesc*));
  PlyPropertyDesc** copies = static_cast<PlyPropertyDesc**>(ply_checked_alloc(bytes));
  if (bytes > 0) std::memset(copies, 0, bytes);
  try {
    for (size_t i = 0; i < count; ++i) {
      copies[i] = static_cast<PlyPropertyDesc*>(ply_checked_alloc(sizeof(PlyPropertyDesc)));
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

void ply_select_property(PlyReader* reader, const char* element_name, const PlyPropertyDesc* wanted) {
  PlyElementDesc* element = ply_lookup_element(reader, element_name);
  reader->current_element = element;
  int index = -1;
  PlyPropertyDesc* property = element ? ply_lookup_property(element, wanted->property_name, &index) : nullptr;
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

// ---------------------------------------------------------------------------
// Items. An item's three values, and what each destination type takes from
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

template <PlyValueType T> struct Host;
template <> struct Host<PlyValueType::Char> { using type = int8_t; };
template <> struct Host<PlyValueType::Short> { using type = int16_t; };
template <> struct Host<PlyValueType::Int> { using type = int32_t; };
template <> struct Host<PlyValueType::UChar> { using type = uint8_t; };
template <> struct Host<PlyValueType::UShort> { using type = uint16_t; };
template <> struct Host<PlyValueType::UInt> { using type = uint32_t; };
template <> struct Host<PlyValueType::Float> { using type = float; };
template <> struct Host<PlyValueType::Double> { using type = double; };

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
inline typename Host<T>::type load_value(const unsigned char* bytes) {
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
inline void put_value(unsigned char* destination, int32_t int_value, uint32_t uint_value, double double_value) {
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
Item decode_binary(const unsigned char* bytes) {
  typename Host<T>::type v = load_value<T>(bytes);
  return Item{int_of<T>(v), uint_of<T>(v), double_of<T>(v)};
}

using ConvertFn = void (*)(const unsigned char* source, unsigned char* destination);

// decode_binary then store_item, computing only the value the destination type
// keeps.
template <PlyValueType T, PlyValueType S>
void convert(const unsigned char* source, unsigned char* destination) {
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
  &convert<T, PlyValueType::Char>, &convert<T, PlyValueType::Short>, &convert<T, PlyValueType::Int>,
  &convert<T, PlyValueType::UChar>, &convert<T, PlyValueType::UShort>, &convert<T, PlyValueType::UInt>,
  &convert<T, PlyValueType::Float>, &convert<T, PlyValueType::Double>,
};

// convert_table[file type][stored type] for valid codes 1..8.
const ConvertFn* const convert_table[9] = {
  nullptr,
  convert_row<PlyValueType::Char>, convert_row<PlyValueType::Short>, convert_row<PlyValueType::Int>,
  convert_row<PlyValueType::UChar>, convert_row<PlyValueType::UShort>, convert_row<PlyValueType::UInt>,
  convert_row<PlyValueType::Float>, convert_row<PlyValueType::Double>,
};

using DecodeFn = Item (*)(const unsigned char* bytes);
const DecodeFn decode_table[9] = {
  nullptr,
  &decode_binary<PlyValueType::Char>, &decode_binary<PlyValueType::Short>, &decode_binary<PlyValueType::Int>,
  &decode_binary<PlyValueType::UChar>, &decode_binary<PlyValueType::UShort>, &decode_binary<PlyValueType::UInt>,
  &decode_binary<PlyValueType::Float>, &decode_binary<PlyValueType::Double>,
};

}  // namespace

[[noreturn]] static void ply_bad_stored_type(PlyValueType type) {
  ply_failf(-1, "store_item: bad type = %d", ply_code(type));
}

void store_item(void* destination, PlyValueType type, int32_t int_value, uint32_t uint_value,
                double double_value) {
  unsigned char* d = static_cast<unsigned char*>(destination);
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

static inline void store_item(void* destination, PlyValueType type, const Item& item) {
  store_item(destination, type, item.int_value, item.uint_value, item.double_value);
}

void ply_reverse_bytes(void* buffer, int size) {
  unsigned char* b = static_cast<unsigned char*>(buffer);
  for (int i = 0, j = size - 1; i < j; ++i, --j) {
    unsigned char t = b[i];
    b[i] = b[j];
    b[j] = t;
  }
}

// One item's bytes reversed in place, as ply_reverse_bytes does, for the sizes
// items have (a whole-word swap, where the compiler has one).
static inline void ply_swap_item(unsigned char* bytes, size_t size) {
  if (size == 4) {
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    std::memcpy(bytes, &v, 4);
  } else if (size == 2) {
    uint16_t v;
    std::memcpy(&v, bytes, 2);
    v = static_cast<uint16_t>((v >> 8) | (v << 8));
    std::memcpy(bytes, &v, 2);
  } else if (size == 8) {
    uint64_t v;
    std::memcpy(&v, bytes, 8);
    v = (v >> 56) | ((v >> 40) & 0xFF00u) | ((v >> 24) & 0xFF0000u) | ((v >> 8) & 0xFF000000u) |
        ((v << 8) & 0xFF00000000ull) | ((v << 24) & 0xFF0000000000ull) | ((v << 40) & 0xFF000000000000ull) | (v << 56);
    std::memcpy(bytes, &v, 8);
  }
}

// ---------------------------------------------------------------------------
// Ascii items

static inline bool ply_is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The one reading of ascii integers, as strtol in base 10 reads a word: leading
// white space, an optional sign, decimal digits up to the first other character
// (none: 0). The value saturates at +-2^40, beyond every range it is kept in.
// In a record line a blank ends the word, so it is not skipped as white space
// there (`in_line`). Yields where the number ended through `end`.
template <bool in_line>
static inline int64_t ply_parse_integer(const char* p, const char** end) {
  while (in_line ? (*p >= '\t' && *p <= '\r') : ply_is_space(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  constexpr int64_t kLimit = int64_t{1} << 40;
  // Up to 18 digits cannot overflow 64 bits; more only saturate.
  const char* first = p;
  int64_t value = 0;
  while (static_cast<unsigned>(*p - '0') < 10u && p - first < 18) value = value * 10 + (*p++ - '0');
  while (static_cast<unsigned>(*p - '0') < 10u) {
    value = kLimit;
    ++p;
  }
  if (value > kLimit) value = kLimit;
  *end = p;
  return negative ? -value : value;
}

// atoi as the reader needs it: values beyond the 32-bit signed range saturate.
static inline int32_t ply_clamp_int(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

static inline int32_t ply_atoi(const char* text) {
  const char* end = nullptr;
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
static double ply_nan(bool negative, const char* rest) {
  uint64_t bits = 0x7FF8000000000000ull;
  if (*rest == '(') {
    const char* p = rest + 1;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
      base = 16;
      p += 2;
    } else if (p[0] == '0') {
      base = 8;
    }
    const char* digits = p;
    uint64_t payload = 0;
    bool saturated = false;
    for (;; ++p) {
      int d = *p >= '0' && *p <= '9' ? *p - '0'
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

// atof as C99 defines it (strtod with no end pointer), the same on every host:
// hosts' own atof differ (msvcrt.dll takes neither hex, inf nor nan and reads a
// Fortran 'd' exponent; NaN payloads and the sign of "no number" vary). A
// correctly rounded parse takes the plain decimal form; NaN and "no number" are
// decided here; the rest (hex, inf, out of range, trailing text) goes to the
// host's strtod, which agrees on them. The word must end with a NUL at `length`.
static double ply_atof(const char* word, size_t length) {
  const char* p = word;
  if (*p == '-') ++p;
  if ((*p >= '0' && *p <= '9') || *p == '.') {
    double value;
    auto [end, error] = std::from_chars(word, word + length, value);
    if (error == std::errc() && end == word + length) return value;
  }
  p = word;
  while (ply_is_space(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if ((p[0] | 0x20) == 'n' && (p[1] | 0x20) == 'a' && (p[2] | 0x20) == 'n') return ply_nan(negative, p + 3);
  char* end = nullptr;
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

static inline bool ply_integer_type(PlyValueType type) {
  return ply_valid_type(type) && !is_floating(type);
}

void get_ascii_item(const char* word, PlyValueType type, int32_t* int_value, uint32_t* uint_value,
                    double* double_value) {
  Item item;
  if (ply_integer_type(type)) {
    const char* end = nullptr;
    item = ply_integer_item(ply_parse_integer<false>(word, &end), type);
  } else if (is_floating(type)) {
    item = ply_floating_item(ply_atof(word, std::strlen(word)));
  } else {
    ply_bad_ascii_type(type);
  }
  *int_value = item.int_value;
  *uint_value = item.uint_value;
  *double_value = item.double_value;
}

// ---------------------------------------------------------------------------
// Binary items

[[noreturn]] static void ply_fread_failed() { ply_fail(1, "PLY ERROR: fread() failed -- aborting."); }

[[noreturn]] static void ply_bad_binary_type(PlyValueType type) {
  ply_failf(-1, "get_binary_item: bad type = %d", ply_code(type));
}

static inline void ply_read_exactly(FILE* stream, void* buffer, size_t size) {
  if (ply_read_bytes(buffer, size, stream) != size) ply_fread_failed();
}

// Reads one item's bytes in host order; yields its size.
static inline int ply_read_item_bytes(FILE* stream, PlyEncoding encoding, PlyValueType type, unsigned char* bytes) {
  int code = ply_code(type);
  if (code < 0 || code > 8) ply_bad_binary_type(type);
  int size = ply_type_size_table[code];
  if (size == 0) ply_fread_failed();  // Invalid: nothing can be read as it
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

static inline Item binary_item(FILE* stream, PlyEncoding encoding, PlyValueType type) {
  unsigned char bytes[8];
  ply_read_item_bytes(stream, encoding, type, bytes);
  return decode_table[ply_code(type)](bytes);
}

void get_binary_item(FILE* stream, PlyEncoding encoding, PlyValueType type, int32_t* int_value,
                     uint32_t* uint_value, double* double_value) {
  Item item = binary_item(stream, encoding, type);
  *int_value = item.int_value;
  *uint_value = item.uint_value;
  *double_value = item.double_value;
}

// ---------------------------------------------------------------------------
// Records

static PlyElementDesc* ply_current_or_fail(PlyReader* reader) {
  if (reader->current_element == nullptr)
    ply_fail(-1, "ply_get_element: no current element (select a property of an element first)");
  return reader->current_element;
}

static inline void put_pointer(unsigned char* destination, void* pointer) {
  std::memcpy(destination, &pointer, sizeof pointer);
}

static inline size_t stored_size(PlyValueType type) {
  int code = ply_code(type);
  return code >= 0 && code <= 8 ? static_cast<size_t>(ply_type_size_table[code]) : 0;
}

// A list's block: count items of the stored type, put at the stored offset.
static unsigned char* ply_list_block(unsigned char* record, const PlyPropertyDesc* property, int32_t count) {
  size_t bytes = ply_array_bytes(static_cast<uint64_t>(count), stored_size(property->stored_type));
  unsigned char* block = static_cast<unsigned char*>(ply_checked_alloc(bytes));
  put_pointer(record + property->stored_offset, block);
  return block;
}

[[noreturn]] static void ply_ascii_line_ended() { ply_fail(-1, "ply_get_element: unexpected end of file"); }

// The next word of the current ascii line, cut in place; a line with no word
// left ends as an early end of file would.
static inline char* ply_next_word(char*& cursor, size_t& length) {
  char* p = cursor;
  while (*p == ' ') ++p;
  if (*p == '\0') ply_ascii_line_ended();
  char* word = p;
  while (*p != ' ' && *p != '\0') ++p;
  length = static_cast<size_t>(p - word);
  if (*p != '\0') *p++ = '\0';
  cursor = p;
  return word;
}

// The next item of the line, as get_ascii_item reads its word.
static inline Item ply_next_ascii_item(char*& cursor, PlyValueType type) {
  if (ply_integer_type(type)) {
    char* p = cursor;
    while (*p == ' ') ++p;
    if (*p == '\0') ply_ascii_line_ended();
    const char* end = nullptr;
    int64_t value = ply_parse_integer<true>(p, &end);
    p = const_cast<char*>(end);
    while (*p != ' ' && *p != '\0') ++p;  // what follows the digits in the word
    cursor = *p != '\0' ? p + 1 : p;
    return ply_integer_item(value, type);
  }
  if (!is_floating(type)) {
    size_t length = 0;
    ply_next_word(cursor, length);  // an empty line ends first, as the word is read first
    ply_bad_ascii_type(type);
  }
  size_t length = 0;
  char* word = ply_next_word(cursor, length);
  return ply_floating_item(ply_atof(word, length));
}

// A list of `count` items cannot take fewer than 2 * count - 1 bytes of the line.
static inline void ply_ascii_list_must_fit(const char* cursor, int32_t count) {
  size_t left = ply_line_length - static_cast<size_t>(cursor - ply_line_buffer);
  if (static_cast<uint64_t>(count) > (static_cast<uint64_t>(left) + 1) / 2) ply_ascii_line_ended();
}

void ply_read_ascii_record(PlyReader* reader, void* record) {
  PlyElementDesc* element = ply_current_or_fail(reader);
  if (!ply_read_line(reader->stream)) ply_ascii_line_ended();
  unsigned char* base = static_cast<unsigned char*>(record);
  char* cursor = ply_line_buffer;
  for (int i = 0; i < element->property_count; ++i) {
    const PlyPropertyDesc* property = element->properties[i];
    bool stored = element->store_flags[i] != 0;
    if (!property->list_flag) {
      Item item = ply_next_ascii_item(cursor, property->value_type);
      if (stored) store_item(base + property->stored_offset, property->stored_type, item);
      continue;
    }
    Item count_item = ply_next_ascii_item(cursor, property->count_type);
    int32_t count = count_item.int_value;
    if (stored) store_item(base + property->stored_count_offset, property->stored_count_type, count_item);
    if (count <= 0) {
      if (stored) put_pointer(base + property->stored_offset, nullptr);
      continue;
    }
    ply_ascii_list_must_fit(cursor, count);
    unsigned char* block = stored ? ply_list_block(base, property, count) : nullptr;
    size_t step = stored_size(property->stored_type);
    for (int32_t k = 0; k < count; ++k) {
      Item item = ply_next_ascii_item(cursor, property->value_type);
      if (stored) store_item(block + static_cast<size_t>(k) * step, property->stored_type, item);
    }
  }
}

namespace {

// Puts items of one type (bytes in file order) at destination + k * step.
void convert_items(unsigned char* bytes, size_t count, PlyValueType file_type, bool reverse, unsigned char* destination,
                   PlyValueType stored_type, size_t step) {
  size_t size = static_cast<size_t>(ply_type_size_table[ply_code(file_type)]);
  if (reverse)
    for (size_t k = 0; k < count; ++k) ply_swap_item(bytes + k * size, size);
  ConvertFn fn = convert_table[ply_code(file_type)][ply_code(stored_type)];
  for (size_t k = 0; k < count; ++k) fn(bytes + k * size, destination + k * step);
}

// Items read straight into a block of their own type: in host order, with any
// signalling float NaN made quiet, as converting them one by one would.
void finish_same_type_items(unsigned char* block, size_t count, PlyValueType type, bool reverse) {
  size_t size = static_cast<size_t>(ply_type_size_table[ply_code(type)]);
  if (reverse)
    for (size_t k = 0; k < count; ++k) ply_swap_item(block + k * size, size);
  if (type != PlyValueType::Float) return;
  for (size_t k = 0; k < count; ++k) {
    uint32_t bits;
    std::memcpy(&bits, block + k * 4, 4);
    uint32_t quiet = quiet_float_bits(bits);
    if (quiet != bits) std::memcpy(block + k * 4, &quiet, 4);
  }
}

}  // namespace

// Lists above this many bytes are first checked against what is left of a
// regular file; smaller ones are simply read.
constexpr uint64_t kListCheckBytes = 1u << 16;

// Reads a list's items after its count. Runs of items are read with one call,
// so a short file fails where item-by-item reading would, with the same message.
static void ply_read_binary_items(PlyReader* reader, const PlyPropertyDesc* property, unsigned char* base,
                                  bool stored, int32_t count) {
  FILE* stream = reader->stream;
  PlyValueType type = property->value_type;
  int code = ply_code(type);
  if (code < 0 || code > 8) ply_bad_binary_type(type);
  if (code == 0) ply_fread_failed();
  size_t size = static_cast<size_t>(ply_type_size_table[code]);
  size_t remaining = static_cast<size_t>(count);
  if (!stored) {
    unsigned char chunk[4096];
    size_t per_chunk = sizeof chunk / size;
    while (remaining > 0) {
      size_t n = remaining < per_chunk ? remaining : per_chunk;
      ply_read_exactly(stream, chunk, n * size);
      remaining -= n;
    }
    return;
  }
  uint64_t file_bytes = static_cast<uint64_t>(count) * size;
  if (file_bytes > kListCheckBytes) {
    int64_t left = ply_bytes_left(stream);
    if (left >= 0 && file_bytes > static_cast<uint64_t>(left)) ply_fread_failed();
  }
  unsigned char* block = ply_list_block(base, property, count);
  bool reverse = reader->encoding != ply_host_encoding;
  if (!ply_valid_type(property->stored_type)) {
    // The first item read is stored with a bad type, which ends the reading there.
    store_item(block, property->stored_type, binary_item(stream, reader->encoding, type));
  }
  if (property->stored_type == type) {
    // Same type in file and record: the bytes are the values.
    ply_read_exactly(stream, block, remaining * size);
    finish_same_type_items(block, remaining, type, reverse);
    return;
  }
  size_t step = stored_size(property->stored_type);
  unsigned char chunk[4096];
  size_t per_chunk = sizeof chunk / size;
  unsigned char* destination = block;
  while (remaining > 0) {
    size_t n = remaining < per_chunk ? remaining : per_chunk;
    ply_read_exactly(stream, chunk, n * size);
    convert_items(chunk, n, type, reverse, destination, property->stored_type, step);
    destination += n * step;
    remaining -= n;
  }
}

// Reads a run of scalars (from `first`, with valid types, at most 256 bytes)
// with one call and stores the selected ones; yields the index after the run,
// or `first` when the scalar there cannot start one.
static int ply_read_binary_scalar_run(PlyReader* reader, const PlyElementDesc* element, int first,
                                      unsigned char* base) {
  PlyPropertyDesc* const* properties = element->properties;
  const unsigned char* flags = element->store_flags;
  unsigned char run[256];
  int end = first;
  size_t bytes = 0;
  while (end < element->property_count && !properties[end]->list_flag &&
         ply_valid_type(properties[end]->value_type) && (!flags[end] || ply_valid_type(properties[end]->stored_type))) {
    size_t size = static_cast<size_t>(ply_type_size_table[ply_code(properties[end]->value_type)]);
    if (bytes + size > sizeof run) break;
    bytes += size;
    ++end;
  }
  if (end == first) return first;
  ply_read_exactly(reader->stream, run, bytes);
  bool reverse = reader->encoding != ply_host_encoding;
  unsigned char* at = run;
  for (int i = first; i < end; ++i) {
    const PlyPropertyDesc* p = properties[i];
    int size = ply_type_size_table[ply_code(p->value_type)];
    if (flags[i]) {
      if (reverse) ply_swap_item(at, static_cast<size_t>(size));
      convert_table[ply_code(p->value_type)][ply_code(p->stored_type)](at, base + p->stored_offset);
    }
    at += size;
  }
  return end;
}

void ply_read_binary_record(PlyReader* reader, void* record) {
  PlyElementDesc* element = ply_current_or_fail(reader);
  unsigned char* base = static_cast<unsigned char*>(record);
  int i = 0;
  while (i < element->property_count) {
    const PlyPropertyDesc* property = element->properties[i];
    bool stored = element->store_flags[i] != 0;
    if (!property->list_flag) {
      int next = ply_read_binary_scalar_run(reader, element, i, base);
      if (next > i) {
        i = next;
        continue;
      }
      Item item = binary_item(reader->stream, reader->encoding, property->value_type);
      if (stored) store_item(base + property->stored_offset, property->stored_type, item);
      ++i;
      continue;
    }
    Item count_item = binary_item(reader->stream, reader->encoding, property->count_type);
    int32_t count = count_item.int_value;
    if (stored) store_item(base + property->stored_count_offset, property->stored_count_type, count_item);
    if (count <= 0) {
      if (stored) put_pointer(base + property->stored_offset, nullptr);
    } else {
      ply_read_binary_items(reader, property, base, stored, count);
    }
    ++i;
  }
}

void ply_get_element(PlyReader* reader, void* record) {
  ply_current_or_fail(reader);
  if (reader->encoding == PlyEncoding::Ascii)
    ply_read_ascii_record(reader, record);
  else
    ply_read_binary_record(reader, record);
}
