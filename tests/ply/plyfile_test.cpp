// The PLY reader: line splitting, type names, header grammar, selection and
// record reading with conversion, and every way a damaged body ends the process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "ply_test_util.h"
#include "tests/host/test_host.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

namespace {

// One line as ply_split_line returned it: its words, the line text in copy, and the stream
// position after the line, counted from the start of the test's bytes.
struct SplitLine {
  std::vector<std::string> words;
  std::string copy;
  long positionAfter;
};

// Splits every line of the bytes, noting the stream position after each (from
// the start of the bytes). With `afterHeader` the bytes follow a header that a
// reader has read from the same file, which reads lines in its own way: the lines
// must come out the same.
std::vector<SplitLine> splitAll(const std::string &bytes, bool afterHeader = false) {
  // With the header in front, positions are measured after subtracting its length, so both modes
  // share the same expected positions.
  const std::string header = afterHeader ? "ply\nformat ascii 1.0\nend_header\n" : "";
  FILE *f = streamOf(header + bytes);
  PlyReader *reader = nullptr;
  if (afterHeader) {
    int n = 0;
    char **names = nullptr;
    // The reader is opened on the same stream, so the lines below are split after it has read from
    // it.
    reader = ply_open_header(f, &n, &names);
    EXPECT_NE(reader, nullptr);
    // This header declares no elements, so only the names array itself is freed.
    std::free(names);
  }
  std::vector<SplitLine> lines;
  for (;;) {
    int count = -1;
    // The outputs start as -1 and a non-null pointer, so the checks at end of file show
    // ply_split_line writes zero and null there rather than leaving them.
    char *copy = reinterpret_cast<char *>(1);
    char **words = ply_split_line(f, &count, &copy);
    if (words == nullptr) {
      EXPECT_EQ(count, 0);
      EXPECT_EQ(copy, nullptr);
      break;
    }
    SplitLine line;
    for (int i = 0; i < count; ++i) line.words.emplace_back(words[i]);
    line.copy = copy;
    // ftell after each line gives where the terminator ended; subtracting the header length makes
    // it relative to the test's bytes.
    line.positionAfter = std::ftell(f) - static_cast<long>(header.size());
    lines.push_back(line);
    std::free(words);
  }
  ply_release_reader(reader);
  std::fclose(f);
  return lines;
}

// The line text keeps the leading and inner blanks but turns the tab into a single blank and drops
// the newline, while the words split on both blanks and tabs.
TEST(PlySplitLine, CutsWordsAndKeepsTheLineText) {
  auto lines = splitAll("  a\tb   c\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0].words, ElementsAre("a", "b", "c"));
  EXPECT_EQ(lines[0].copy, "  a b   c");
}

// Positions show each terminator is taken whole: "ab c\r\nd\r\n" ends at 6 and 9, one CR LF each;
// in "a\r\rb\nc" the second CR ends an empty line (position 3) and the unterminated "c" ends at 6.
TEST(PlySplitLine, EndsLinesAtLfCrLfAndLoneCrLeavingTheStreamAfterTheTerminator) {
  struct Case {
    const char *label;
    std::string bytes;
    std::vector<std::vector<std::string>> words;
    std::vector<long> positions;
  };
  const Case cases[] = {
      {"line feed", "ab c\nd\n", {{"ab", "c"}, {"d"}}, {5, 7}},
      {"carriage return and line feed", "ab c\r\nd\r\n", {{"ab", "c"}, {"d"}}, {6, 9}},
      {"lone carriage returns", "ab c\rd\re f\r", {{"ab", "c"}, {"d"}, {"e", "f"}}, {5, 7, 11}},
      {"mixed, last line unterminated", "a\r\rb\nc", {{"a"}, {}, {"b"}, {"c"}}, {2, 3, 5, 6}},
      {"blanks and tabs only", " \t \n", {{}}, {4}},
      {"text after a NUL is not part of the line",
       std::string("a b\0c d\r\ne\n", 11),
       {{"a", "b"}, {"e"}},
       {9, 11}},
      {"a NUL after a lone carriage return",
       std::string("a\rb\0c\rd\ne\n", 10),
       {{"a"}, {"b"}, {"e"}},
       {2, 8, 10}},
      {"tabs between words", "a\t\tb\tc\r\n", {{"a", "b", "c"}}, {8}},
  };
  for (const Case &c : cases) {
    // Every case runs twice, on a bare stream and after a header read by a reader from the same
    // stream, and must give the same lines and positions.
    for (bool afterHeader : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (afterHeader ? ", after a header" : ""));
      auto lines = splitAll(c.bytes, afterHeader);
      ASSERT_EQ(lines.size(), c.words.size());
      for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_THAT(lines[i].words, ElementsAreArray(c.words[i])) << "line " << i;
        EXPECT_EQ(lines[i].positionAfter, c.positions[i]) << "line " << i;
      }
    }
  }
}

// A 10000-character word and a line of 25 words check that neither the line length nor the word
// count is bounded.
TEST(PlySplitLine, KeepsLinesOfAnyLengthWholeAndAnyNumberOfWords) {
  std::string longWord(10000, 'x');
  std::string many;
  for (int i = 0; i < 25; ++i) many += "w" + std::to_string(i) + " ";
  auto lines = splitAll(longWord + "\n" + many + "\n");
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].words.size(), 1u);
  EXPECT_EQ(lines[0].words[0], longWord);
  EXPECT_EQ(lines[0].copy, longWord);
  ASSERT_EQ(lines[1].words.size(), 25u);
  EXPECT_EQ(lines[1].words[24], "w24");
}

// Empty input gives no lines; splitAll also checks that the call at end of file left count zero
// and copy null.
TEST(PlySplitLine, YieldsNullAtEndOfFile) { EXPECT_TRUE(splitAll("").empty()); }

// Type names match exactly and case-sensitively: "Float", "float32" and "uint8" are Invalid, as is
// the word "invalid" itself; ply_same_text returns 1 for equal text and 0 otherwise.
TEST(PlyTypes, NamesMapToCodesExactly) {
  struct Case {
    const char *name;
    PlyValueType code;
  };
  const Case cases[] = {
      {"char", PlyValueType::Char},       {"short", PlyValueType::Short},
      {"int", PlyValueType::Int},         {"uchar", PlyValueType::UChar},
      {"ushort", PlyValueType::UShort},   {"uint", PlyValueType::UInt},
      {"float", PlyValueType::Float},     {"double", PlyValueType::Double},
      {"invalid", PlyValueType::Invalid}, {"Float", PlyValueType::Invalid},
      {"float32", PlyValueType::Invalid}, {"uint8", PlyValueType::Invalid},
      {"", PlyValueType::Invalid},
  };
  for (const Case &c : cases) EXPECT_EQ(ply_type_code(c.name), c.code) << "'" << c.name << "'";
  EXPECT_EQ(ply_same_text("", ""), 1);
  EXPECT_EQ(ply_same_text("ply", "PLY"), 0);
  EXPECT_EQ(ply_same_text("ab", "abc"), 0);
}

// ---------------------------------------------------------------------------
// Header

TEST(PlyOpenHeader, AcceptsAndRejectsHeaders) {
  // Accepted headers include one that reaches end of file before end_header and one whose later
  // format line overrides the first; rejected ones include a wrong word count on format, element
  // or property lines and a property before any element.
  struct Case {
    const char *label;
    std::string header;
    bool accepted;
  };
  const Case cases[] = {
      {"minimal", "ply\nformat ascii 1.0\nend_header\n", true},
      {"words after ply ignored", "ply extra\nformat ascii 1.0\nend_header\n", true},
      {"unknown keywords and blank lines ignored", "ply\n\nformat ascii 1.0\nweird 1 2\n\nend_header\n",
       true},
      {"end of file before end_header", "ply\nformat ascii 1.0\nelement vertex 3\n", true},
      {"later format line overrides", "ply\nformat ascii 1.0\nformat binary_big_endian 1.0\nend_header\n",
       true},
      {"empty file", "", false},
      {"capital PLY", "PLY\nformat ascii 1.0\nend_header\n", false},
      {"blank first line", "\nply\nformat ascii 1.0\nend_header\n", false},
      {"format with two words", "ply\nformat ascii\nend_header\n", false},
      {"format with four words", "ply\nformat ascii 1.0 x\nend_header\n", false},
      {"encoding binary", "ply\nformat binary 1.0\nend_header\n", false},
      {"encoding ASCII", "ply\nformat ASCII 1.0\nend_header\n", false},
      {"no format line", "ply\nelement vertex 1\nend_header\n", false},
      {"element line too short", "ply\nformat ascii 1.0\nelement vertex\nend_header\n", false},
      {"property line too short", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float\nend_header\n",
       false},
      {"list property line too short",
       "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int\nend_header\n", false},
      {"property before any element", "ply\nformat ascii 1.0\nproperty float x\nend_header\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    OpenPly ply(c.header);
    EXPECT_EQ(ply.reader != nullptr, c.accepted);
    if (!c.accepted) {
      // OpenPly starts elementCount at -7, so a rejected header shows the reader did not write its
      // outputs.
      EXPECT_EQ(ply.elementCount, -7) << "output places stay untouched";
    }
  }
  int count = -7;
  char **names = nullptr;
  // A null stream is refused like a bad header; the last two checks are about the host: its
  // encoding is little-endian and the type sizes were confirmed.
  EXPECT_EQ(ply_open_header(nullptr, &count, &names), nullptr);
  EXPECT_EQ(ply_host_encoding, PlyEncoding::BinaryLittleEndian);
  EXPECT_TRUE(ply_sizes_verified);
}

// The header exercises edge cases: comment text loses the blanks after the keyword but keeps its
// trailing ones, a tab after obj_info separates too, "float32" gives an Invalid property, "many"
// gives a count of 0, and a second "vertex" element is kept.
TEST(PlyOpenHeader, DescribesElementsPropertiesCommentsAndInfo) {
  OpenPly ply(
      "ply\n"
      "format binary_big_endian 1.5\n"
      "comment   a  b \n"
      "comment\n"
      "obj_info\tscanner 7\n"
      "element vertex 12\n"
      "property float x\n"
      "property float32 q\n"
      "element face many\n"
      "property list uchar int vertex_indices\n"
      "element vertex 99\n"
      "end_header\n");
  ASSERT_NE(ply.reader, nullptr);
  PlyReader &r = *ply.reader;
  EXPECT_EQ(r.encoding, PlyEncoding::BinaryBigEndian);
  EXPECT_FLOAT_EQ(r.format_version, 1.5f);
  ASSERT_EQ(ply.elementCount, 3);
  EXPECT_STREQ(ply.names[0], "vertex");
  EXPECT_STREQ(ply.names[1], "face");
  EXPECT_STREQ(ply.names[2], "vertex");
  ASSERT_EQ(r.comment_count, 2);
  EXPECT_STREQ(r.comment_texts[0], "a  b ");
  EXPECT_STREQ(r.comment_texts[1], "");
  ASSERT_EQ(r.info_count, 1);
  EXPECT_STREQ(r.info_texts[0], "scanner 7");
  EXPECT_EQ(r.elements[0]->record_count, 12);
  EXPECT_EQ(r.elements[1]->record_count, 0) << "a count that is not a number";
  EXPECT_EQ(r.elements[0]->properties[1]->value_type, PlyValueType::Invalid);
  EXPECT_EQ(ply_lookup_element(ply.reader, "vertex"), r.elements[0]) << "the first of two of one name";
  EXPECT_EQ(ply_lookup_element(ply.reader, "edge"), nullptr);
  EXPECT_EQ(r.current_element, nullptr);

  // The index is set on both outcomes: the property's position (1 for "q") on a hit, -1 on a miss.
  int index = 5;
  EXPECT_EQ(ply_lookup_property(r.elements[0], "q", &index), r.elements[0]->properties[1]);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(ply_lookup_property(r.elements[0], "w", &index), nullptr);
  EXPECT_EQ(index, -1);

  int records = -1, properties = -1;
  // The layout holds copies of the descriptions, which the caller frees itself below: each name,
  // each description and the array.
  PlyPropertyDesc **layout = ply_element_layout(ply.reader, "face", &records, &properties);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(records, 0);
  ASSERT_EQ(properties, 1);
  EXPECT_STREQ(layout[0]->property_name, "vertex_indices");
  EXPECT_NE(layout[0]->property_name, r.elements[1]->properties[0]->property_name) << "a copy";
  EXPECT_EQ(layout[0]->list_flag, 1);
  EXPECT_EQ(layout[0]->count_type, PlyValueType::UChar);
  EXPECT_EQ(layout[0]->value_type, PlyValueType::Int);
  std::free(layout[0]->property_name);
  std::free(layout[0]);
  std::free(layout);
  EXPECT_EQ(ply_element_layout(ply.reader, "edge", &records, &properties), nullptr);
  EXPECT_EQ(r.current_element, nullptr) << "layout does not select";
}

// With a lone CR as terminator, the byte after it (\x01) is the body's first byte; the stream must
// stand at exactly the header's length for every kind of ending.
TEST(PlyOpenHeader, LeavesTheStreamRightAfterTheEndHeaderTerminator) {
  const char *endings[] = {"\n", "\r\n", "\r"};
  for (const char *end : endings) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    std::string header =
        std::string("ply") + end + "format binary_little_endian 1.0" + end + "end_header" + end;
    OpenPly ply(header + "\x01\x02");
    ASSERT_NE(ply.reader, nullptr);
    EXPECT_EQ(std::ftell(ply.stream), static_cast<long>(header.size()));
  }
}

// Selecting copies the caller's stored type and offset into the header's description and sets its
// store flag; the value type read from the header stays as declared.
TEST(PlySelectProperty, StoresLayoutSwitchesElementAndWarnsForMissingNames) {
  OpenPly ply(
      "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nelement face 1\n"
      "property list uchar int vertex_indices\nend_header\n");
  ASSERT_NE(ply.reader, nullptr);
  PlyElementDesc *vertex = ply.reader->elements[0];
  PlyPropertyDesc want = wantScalar("x", PlyValueType::Double, 8);
  want.value_type = PlyValueType::Char;  // ignored: the header's type stays
  ply_select_property(ply.reader, "vertex", &want);
  EXPECT_EQ(ply.reader->current_element, vertex);
  EXPECT_EQ(vertex->store_flags[0], 1);
  EXPECT_EQ(vertex->properties[0]->stored_type, PlyValueType::Double);
  EXPECT_EQ(vertex->properties[0]->stored_offset, 8);
  EXPECT_EQ(vertex->properties[0]->value_type, PlyValueType::Float);

  // A missing property prints a warning to standard error but still makes its element current,
  // with its store flag left at 0.
  testing::internal::CaptureStderr();
  PlyPropertyDesc missing = wantScalar("nx", PlyValueType::Float, 0);
  ply_select_property(ply.reader, "face", &missing);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning:  Can't find property 'nx' in element 'face'\n");
  EXPECT_EQ(ply.reader->current_element, ply.reader->elements[1]) << "a failed selection still switches";
  EXPECT_EQ(ply.reader->elements[1]->store_flags[0], 0);

  testing::internal::CaptureStderr();
  // An unknown element prints the same warning and leaves no current element.
  ply_select_property(ply.reader, "edge", &missing);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning:  Can't find property 'nx' in element 'edge'\n");
  EXPECT_EQ(ply.reader->current_element, nullptr);
}

// ---------------------------------------------------------------------------
// Records

// A record layout wide enough for every stored type at fixed offsets.
struct Slot {
  // Sixteen bytes leave room for the widest stored type, a double, at offset 0.
  unsigned char bytes[16];
  template <typename T>
  T as() const {
    // memcpy reads the bytes as T without an aliased or misaligned pointer.
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
};

// Reads one scalar property "v" of the given declared type from a body and
// stores it as `stored` at offset 0 of a slot.
Slot readScalar(const std::string &format, const char *declared, const std::string &body,
                PlyValueType stored) {
  // A file with one element "e" of one record and a single property "v" of the declared type,
  // followed by the body.
  OpenPly ply("ply\nformat " + format + " 1.0\nelement e 1\nproperty " + declared + " v\nend_header\n" +
              body);
  EXPECT_NE(ply.reader, nullptr);
  Slot slot;
  // The slot is filled with 0xAB first, so bytes the reader does not write keep a visible value.
  std::memset(slot.bytes, 0xAB, sizeof slot.bytes);
  PlyPropertyDesc want = wantScalar("v", stored, 0);
  ply_select_property(ply.reader, "e", &want);
  ply_get_element(ply.reader, &slot);
  return slot;
}

TEST(PlyGetElement, ConvertsScalarsByFileAndStoredType) {
  const std::string be = "binary_big_endian", le = "binary_little_endian", ascii = "ascii";
  // Big-endian 00 00 01 02 and little-endian 02 01 00 00 both give 0x0102 = 258; a uchar FF widens
  // to 255, a char FF to -1.
  EXPECT_EQ(readScalar(be, "int", std::string("\x00\x00\x01\x02", 4), PlyValueType::Int).as<int32_t>(), 258);
  EXPECT_EQ(readScalar(le, "int", std::string("\x02\x01\x00\x00", 4), PlyValueType::Int).as<int32_t>(), 258);
  EXPECT_EQ(readScalar(le, "uchar", "\xFF", PlyValueType::Int).as<int32_t>(), 255);
  EXPECT_EQ(readScalar(le, "char", "\xFF", PlyValueType::Int).as<int32_t>(), -1);
  EXPECT_EQ(readScalar(be, "short", std::string("\xFF\xFE", 2), PlyValueType::Int).as<int32_t>(), -2);
  EXPECT_EQ(readScalar(be, "ushort", std::string("\xFF\xFE", 2), PlyValueType::Int).as<int32_t>(), 65534);
  EXPECT_EQ(readScalar(le, "uint", bytesOf<uint32_t>(4000000000u, false), PlyValueType::Double).as<double>(),
            4000000000.0);
  EXPECT_EQ(readScalar(le, "uint", bytesOf<uint32_t>(4000000000u, false), PlyValueType::Int).as<int32_t>(),
            static_cast<int32_t>(4000000000u));
  // Ascii integer words read like atoi: "3.9" stops at the point and gives 3; a float word is
  // truncated toward zero, -2.5 giving -2, which stored as uint wraps to 2^32 - 2.
  EXPECT_EQ(readScalar(ascii, "int", "3.9\n", PlyValueType::Int).as<int32_t>(), 3);
  EXPECT_EQ(readScalar(ascii, "float", "-2.5\n", PlyValueType::Int).as<int32_t>(), -2);
  EXPECT_EQ(readScalar(ascii, "float", "-2.5\n", PlyValueType::UInt).as<uint32_t>(), 0xFFFFFFFEu);
  EXPECT_EQ(readScalar(ascii, "uint", "4294967295\n", PlyValueType::UInt).as<uint32_t>(), 4294967295u);
  EXPECT_EQ(readScalar(ascii, "uint", "4294967295\n", PlyValueType::Double).as<double>(), 4294967295.0);
  // An ascii uint "-1" wraps to 2^32 - 1 both as uint and when widened to double.
  EXPECT_EQ(readScalar(ascii, "uint", "-1\n", PlyValueType::UInt).as<uint32_t>(), 0xFFFFFFFFu);
  EXPECT_EQ(readScalar(ascii, "uint", "-1\n", PlyValueType::Double).as<double>(), 4294967295.0);
  // An ascii int too large for 32 bits is clamped to 2147483647, while a short word of 70000 keeps
  // only its low 16 bits.
  EXPECT_EQ(readScalar(ascii, "int", "99999999999\n", PlyValueType::Int).as<int32_t>(), 2147483647);
  EXPECT_EQ(readScalar(ascii, "short", "70000\n", PlyValueType::Short).as<int16_t>(),
            static_cast<int16_t>(70000));
  EXPECT_EQ(readScalar(ascii, "int", "abc\n", PlyValueType::Int).as<int32_t>(), 0);
  EXPECT_EQ(readScalar(ascii, "int", "+5\n", PlyValueType::Int).as<int32_t>(), 5);
  EXPECT_EQ(readScalar(ascii, "int", "-7\n", PlyValueType::Int).as<int32_t>(), -7);
  EXPECT_EQ(readScalar(ascii, "int", "12abc\n", PlyValueType::Int).as<int32_t>(), 12);
  EXPECT_EQ(readScalar(ascii, "int", "-2147483648\n", PlyValueType::Int).as<int32_t>(), INT32_MIN);
  EXPECT_EQ(readScalar(ascii, "int", "\v42\n", PlyValueType::Int).as<int32_t>(), 42)
      << "atoi skips white space";
  // Storing 300 as a uchar keeps the low byte: 300 - 256 = 44.
  EXPECT_EQ(readScalar(ascii, "int", "300\n", PlyValueType::UChar).as<uint8_t>(), 44);
  EXPECT_EQ(readScalar(le, "float", bytesOf(0.1f, false), PlyValueType::Double).as<double>(),
            static_cast<double>(0.1f))
      << "widened exactly";
  EXPECT_EQ(readScalar(be, "double", bytesOf(0.1, true), PlyValueType::Float).as<float>(), 0.1f);
  // -3e9 stored as uint wraps modulo 2^32: 4294967296 - 3000000000 = 1294967296.
  EXPECT_EQ(readScalar(le, "double", bytesOf(-3e9, false), PlyValueType::UInt).as<uint32_t>(),
            static_cast<uint32_t>(4294967296.0 - 3e9))
      << "truncated modulo 2^32";
}

// Ascii floats read as C99's atof reads them, whatever the host's C runtime does
// (msvcrt.dll's atof takes neither hex, inf nor nan and reads "1d5" as 1e5).
TEST(PlyGetElement, ReadsAsciiFloatsAsC99AtofOnEveryHost) {
  struct Case {
    const char *word;
    uint64_t bits;  // the double's bits
  };
  // The cases cover leading signs, points at either end, trailing junk, a vertical tab before the
  // number, overflow and underflow, subnormals, hex words, infinities, and NaN words with and
  // without a payload.
  const Case cases[] = {
      {"0.1", 0x3FB999999999999Aull},
      {"-0", 0x8000000000000000ull},
      {".5", 0x3FE0000000000000ull},
      {"5.", 0x4014000000000000ull},
      {"+1.5", 0x3FF8000000000000ull},
      {"1.5abc", 0x3FF8000000000000ull},
      {"\v1.5", 0x3FF8000000000000ull},
      {"0.30000000000000004441", 0x3FD3333333333334ull},
      {"123456789012345678901234567890", 0x45F8EE90FF6C373Eull},
      {"3.4028235e38", 0x47EFFFFFE54DAFF8ull},
      {"2.2250738585072011e-308", 0x000FFFFFFFFFFFFFull},
      {"1e-320", 0x00000000000007E8ull},
      {"2.4703282292062328e-324", 0x0000000000000001ull},
      {"1e-400", 0x0000000000000000ull},
      {"1e400", 0x7FF0000000000000ull},
      {"-1e400", 0xFFF0000000000000ull},
      {"1e", 0x3FF0000000000000ull},
      {"1d5", 0x3FF0000000000000ull},
      {"-", 0x0000000000000000ull},
      {"-.e1", 0x0000000000000000ull},
      {"0x1p3", 0x4020000000000000ull},
      {"0X1P-2", 0x3FD0000000000000ull},
      {"0x1.8p1", 0x4008000000000000ull},
      {"-0x", 0x8000000000000000ull},
      {"inf", 0x7FF0000000000000ull},
      {"-Infinity", 0xFFF0000000000000ull},
      {"nan", 0x7FF8000000000000ull},
      {"-nan", 0xFFF8000000000000ull},
      {"nan(123)", 0x7FF800000000007Bull},
      {"NaN(0XAB)", 0x7FF80000000000ABull},
      {"nan(abc)", 0x7FF8000000000000ull},
      {"nan(12", 0x7FF8000000000000ull},
  };
  for (const Case &c : cases) {
    int32_t i = 0;
    uint32_t u = 0;
    double d = 0;
    // The double's bits are compared rather than its value, so the sign of a zero and a NaN's
    // payload are checked and a NaN can equal itself.
    get_ascii_item(c.word, PlyValueType::Double, &i, &u, &d);
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    EXPECT_EQ(bits, c.bits) << c.word << ": " << d;
  }
}

// Decimal words of every shape the quick reading takes or leaves (up to 22
// digits, the point anywhere, exponents around the exact powers of ten,
// mantissas around 2^53) come out as the correctly rounded double, from
// get_ascii_item and from a record, and as that double narrowed when stored as
// float.
TEST(PlyGetElement, ReadsDecimalWordsAsTheCorrectlyRoundedValue) {
  // Fixed words sit on the edges of a quick decimal reading: around 2^53, around the exact powers
  // of ten up to 1e22, long mantissas, many leading zeros and exponents with many digits.
  std::vector<std::string> words = {"9007199254740992",
                                    "9007199254740993",
                                    "9007199254740993e-5",
                                    "4503599627370497.5",
                                    "1e22",
                                    "1e23",
                                    "1e-22",
                                    "1e-23",
                                    "123456789e22",
                                    "1234567890123456789",
                                    "12345678901234567890",
                                    "0.1234567890123456789",
                                    "00000000000000000000001.5",
                                    "0.000000000000000000000000000017",
                                    "0e999999",
                                    "-0.0e-7",
                                    "7e0000001",
                                    "1e1000000",
                                    "8.5E+3",
                                    "2.5e-0"};
  // A fixed seed makes the 4000 random words the same on every run.
  std::mt19937 random(20261213);
  for (int i = 0; i < 4000; ++i) {
    std::string word = random() % 4 == 0 ? "-" : "";
    int digits = 1 + static_cast<int>(random() % 22);
    // The point goes before digit `point`, from -1 to digits; -1 and digits both leave no point.
    // With 3 digits: 0 gives -1 (no point), 1 gives ".123", 4 gives no point again.
    int point = static_cast<int>(random() % static_cast<unsigned>(digits + 2)) - 1;  // -1: no point
    for (int d = 0; d < digits; ++d) {
      if (d == point) word += '.';
      word += static_cast<char>('0' + random() % 10);
    }
    // About one word in three gets an exponent from -30 to 30.
    if (random() % 3 == 0) word += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    words.push_back(word);
  }
  // Each line holds the word twice, once for property d read as a double and once for f stored as
  // a float.
  std::string file = "ply\nformat ascii 1.0\nelement e " + std::to_string(words.size()) +
                     "\nproperty double d\nproperty double f\nend_header\n";
  for (const std::string &w : words) file += w + " " + w + "\n";
  OpenPly ply(file);
  ASSERT_NE(ply.reader, nullptr);
  PlyPropertyDesc asDouble = wantScalar("d", PlyValueType::Double, 0);
  PlyPropertyDesc asFloat = wantScalar("f", PlyValueType::Float, 8);
  ply_select_property(ply.reader, "e", &asDouble);
  ply_select_property(ply.reader, "e", &asFloat);
  for (const std::string &w : words) {
    double expected = 0;
    // std::from_chars gives the correctly rounded double as the reference; the assertion also
    // checks it used the whole word.
    auto parsed = std::from_chars(w.data(), w.data() + w.size(), expected);
    ASSERT_EQ(parsed.ptr, w.data() + w.size()) << w;
    struct {
      double d;
      float f;
    } record{};
    // The record is read before any skip, so the stream stays in step with the word list.
    ply_get_element(ply.reader, &record);
    // Out-of-range words still consume a record but are not compared.
    if (parsed.ec == std::errc::result_out_of_range) continue;  // left to the host's strtod
    int32_t i = 0;
    uint32_t u = 0;
    double item = 0;
    get_ascii_item(w.c_str(), PlyValueType::Double, &i, &u, &item);
    EXPECT_EQ(std::memcmp(&item, &expected, sizeof item), 0) << w << ": " << item << " for " << expected;
    EXPECT_EQ(std::memcmp(&record.d, &expected, sizeof expected), 0) << w << " in a record";
    // The float expected is the correctly rounded double narrowed once, the value the reader
    // stores through its double.
    float narrowed = static_cast<float>(expected);
    EXPECT_EQ(std::memcmp(&record.f, &narrowed, sizeof narrowed), 0) << w << " stored as float";
  }
}

// The reader works out once how to read an element's records; a description
// the caller changes between two records (its layout or its store flag) still
// governs the next record.
TEST(PlyGetElement, FollowsDescriptionsChangedBetweenRecords) {
  // The same records run in ascii and in big-endian binary, so both ways of reading records must
  // follow the changed descriptions.
  for (const char *format : {"ascii", "binary_big_endian"}) {
    SCOPED_TRACE(format);
    bool ascii = std::strcmp(format, "ascii") == 0;
    // Two records: a=1 b=2 c=3 with a list of 2 items (7, 8), then a=4 b=5 c=6 with a list of 1
    // item (9).
    std::string body =
        ascii
            ? "1 2 3 2 7 8\n4 5 6 1 9\n"
            : bytesOf<int16_t>(1, true) + bytesOf<int16_t>(2, true) + bytesOf<int16_t>(3, true) + '\x02' +
                  bytesOf<int16_t>(7, true) + bytesOf<int16_t>(8, true) + bytesOf<int16_t>(4, true) +
                  bytesOf<int16_t>(5, true) + bytesOf<int16_t>(6, true) + '\x01' + bytesOf<int16_t>(9, true);
    OpenPly ply(std::string("ply\nformat ") + format +
                " 1.0\nelement e 2\nproperty short a\nproperty short b\nproperty short c\n"
                "property list uchar short l\nend_header\n" +
                body);
    ASSERT_NE(ply.reader, nullptr);
    PlyPropertyDesc a = wantScalar("a", PlyValueType::Int, 0);
    // The list's items go to a block at offset 24 and its count, as a uchar, to offset 16.
    PlyPropertyDesc l = wantList("l", PlyValueType::Short, 24, PlyValueType::UChar, 16);
    ply_select_property(ply.reader, "e", &a);
    ply_select_property(ply.reader, "e", &l);
    // Offsets match the descriptions: a at 0, b at 4, c at 8, the count at 16 and the block
    // pointer at 24.
    struct {
      int32_t a;
      int32_t b;
      double c;
      unsigned char count;
      unsigned char pad[7];
      void *items;
    } record;
    std::memset(&record, 0, sizeof record);
    ply_get_element(ply.reader, &record);
    EXPECT_EQ(record.a, 1);
    EXPECT_EQ(record.b, 0) << "not selected";
    ASSERT_EQ(record.count, 2);
    std::free(record.items);

    // The changes are made straight in the header's descriptions between the two reads, without
    // calling ply_select_property again.
    PlyElementDesc *e = ply.reader->elements[0];
    e->store_flags[0] = 0;  // a no longer stored
    e->store_flags[1] = 1;  // b stored as int at 4
    e->properties[1]->stored_type = PlyValueType::Int;
    e->properties[1]->stored_offset = 4;
    e->store_flags[2] = 1;  // c stored as double at 8
    e->properties[2]->stored_type = PlyValueType::Double;
    e->properties[2]->stored_offset = 8;
    e->properties[3]->stored_type = PlyValueType::Int;          // the list's items as ints
    e->properties[3]->stored_count_type = PlyValueType::Short;  // and its count as a short
    std::memset(&record, 0, sizeof record);
    // a is set to -1 so the second read shows a is no longer written.
    record.a = -1;
    ply_get_element(ply.reader, &record);
    EXPECT_EQ(record.a, -1);
    EXPECT_EQ(record.b, 5);
    EXPECT_EQ(record.c, 6.0);
    // The count is now stored as a short, spanning count and the first pad byte, so it is read
    // back as two bytes.
    int16_t count = 0;
    std::memcpy(&count, &record.count, sizeof count);
    EXPECT_EQ(count, 1);
    ASSERT_NE(record.items, nullptr);
    EXPECT_EQ(static_cast<int32_t *>(record.items)[0], 9);
    std::free(record.items);
  }
}

TEST(PlyGetElement, StoresListsIntoBlocksTheCallerOwns) {
  struct Face {
    uint8_t count;
    int32_t *items;
  };
  struct Case {
    const char *label;
    const char *countType;
    std::string body;  // ascii
    int storedCount;
    std::vector<int32_t> items;
    bool nullBlock;
  };
  // A negative count stored as a uchar becomes 254 (-2 mod 256) with a null block; a ushort count
  // of 300 stored as a uchar becomes 44 while the block still holds all 300 items.
  const Case cases[] = {
      {"three items", "uchar", "3 7 8 9\n", 3, {7, 8, 9}, false},
      {"empty list", "uchar", "0\n", 0, {}, true},
      {"negative count", "int", "-2 5 6\n", 254, {}, true},
      {"count wider than stored",
       "ushort",
       "300" +
           [] {
             std::string s;
             for (int i = 0; i < 300; ++i) s += " " + std::to_string(i);
             return s + "\n";
           }(),
       44,
       {},
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    for (const char *format : {"ascii", "binary_big_endian"}) {
      SCOPED_TRACE(format);
      std::string body = c.body;
      bool binary = std::string(format) != "ascii";
      if (binary) {
        // The same list as binary: count in its declared type, then ints.
        std::vector<long> words;
        const char *p = c.body.c_str();
        char *end = nullptr;
        // strtol reads each number of the ascii body in turn until it finds none, giving the count
        // first and then the items.
        for (long v = std::strtol(p, &end, 10); end != p; v = std::strtol(p, &end, 10)) {
          words.push_back(v);
          p = end;
        }
        std::string ct = c.countType;
        // The count is written in its declared type; items follow only for a positive count, so
        // the negative case has none, as the ascii reader reads none.
        body = ct == "uchar"    ? std::string(1, static_cast<char>(words[0]))
               : ct == "ushort" ? bytesOf<uint16_t>(static_cast<uint16_t>(words[0]), true)
                                : bytesOf<int32_t>(static_cast<int32_t>(words[0]), true);
        if (words[0] > 0)
          for (size_t k = 1; k < words.size(); ++k)
            body += bytesOf<int32_t>(static_cast<int32_t>(words[k]), true);
      }
      // A one-byte element "tail" holding 42 follows the list, to show where reading of the list
      // left the stream.
      OpenPly ply(std::string("ply\nformat ") + format + " 1.0\nelement face 1\nproperty list " +
                  c.countType + " int vertex_indices\nelement tail 1\nproperty uchar t\nend_header\n" + body +
                  (binary ? "\x2A" : "42\n"));
      ASSERT_NE(ply.reader, nullptr);
      PlyPropertyDesc want = wantList("vertex_indices", PlyValueType::Int, offsetof(Face, items),
                                      PlyValueType::UChar, offsetof(Face, count));
      ply_select_property(ply.reader, "face", &want);
      // The record starts with a count of 99 and a non-null pointer, so an empty list must write
      // both the count and a null block.
      Face face{99, reinterpret_cast<int32_t *>(&face)};
      ply_get_element(ply.reader, &face);
      EXPECT_EQ(face.count, c.storedCount);
      if (c.nullBlock) {
        EXPECT_EQ(face.items, nullptr);
      } else {
        ASSERT_NE(face.items, nullptr);
        for (size_t k = 0; k < c.items.size(); ++k) EXPECT_EQ(face.items[k], c.items[k]);
        if (c.storedCount == 44) {
          EXPECT_EQ(face.items[299], 299) << "the block holds every item";
        }
      }
      std::free(face.items);
      // The next element reads from where the list ended.
      PlyPropertyDesc tail = wantScalar("t", PlyValueType::Int, 0);
      ply_select_property(ply.reader, "tail", &tail);
      int32_t t = 0;
      ply_get_element(ply.reader, &t);
      EXPECT_EQ(t, 42);
    }
  }
}

TEST(PlyGetElement, ConsumesUnselectedPropertiesAndIgnoresExtraWords) {
  struct Case {
    const char *label;
    std::string format;
    std::string body;
  };
  // First record: a = 1.5, a list of 2 ints (4, 5), b = 2.5; second: a = 9.0, an empty list, b =
  // 3.5.
  std::string binaryBody = bytesOf(1.5f, false) + std::string("\x02", 1) + bytesOf<int32_t>(4, false) +
                           bytesOf<int32_t>(5, false) + bytesOf(2.5f, false) + bytesOf(9.0f, false) +
                           std::string("\x00", 1) + bytesOf(3.5f, false);
  const Case cases[] = {
      {"ascii", "ascii", "1.5 2 4 5 2.5 extra words\n9 0 3.5\n"},
      {"ascii, CR LF lines", "ascii", "1.5 2 4 5 2.5\r\n9 0 3.5\r\n"},
      {"binary", "binary_little_endian", binaryBody},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    OpenPly ply(
        "ply\nformat " + c.format +
        " 1.0\nelement v 2\nproperty float a\nproperty list uchar int l\nproperty float b\nend_header\n" +
        c.body);
    ASSERT_NE(ply.reader, nullptr);
    PlyPropertyDesc want = wantScalar("b", PlyValueType::Float, 4);
    ply_select_property(ply.reader, "v", &want);
    // Only b is selected, stored at offset 4, so record[0] must keep its -1.
    float record[2] = {-1.0f, -1.0f};
    ply_get_element(ply.reader, record);
    EXPECT_EQ(record[0], -1.0f) << "unselected: untouched";
    EXPECT_EQ(record[1], 2.5f);
    ply_get_element(ply.reader, record);
    EXPECT_EQ(record[1], 3.5f);
    // The stream must be at its end after two records, so the unselected float and list, and in
    // ascii the extra words, were consumed without reading into the next record.
    EXPECT_EQ(std::fgetc(ply.stream), EOF) << "each record consumed exactly";
  }
}

TEST(PlyGetElement, ReadsOneLinePerRecordForAnElementWithoutProperties) {
  OpenPly ply(
      "ply\nformat ascii 1.0\nelement empty 2\nelement v 1\nproperty int a\nend_header\n\nanything\n7\n");
  ASSERT_NE(ply.reader, nullptr);
  // The element has no properties to select, so it is made current directly; its two records take
  // the blank line and the "anything" line.
  ply.reader->current_element = ply.reader->elements[0];
  int32_t a = 0;
  ply_get_element(ply.reader, &a);
  ply_get_element(ply.reader, &a);
  PlyPropertyDesc want = wantScalar("a", PlyValueType::Int, 0);
  ply_select_property(ply.reader, "v", &want);
  ply_get_element(ply.reader, &a);
  EXPECT_EQ(a, 7);
}

// ---------------------------------------------------------------------------
// One conversion: whatever way a record reader takes (runs of scalars, whole
// lists, items copied when file and stored type agree), every stored value is
// the bits that get_binary_item or get_ascii_item followed by store_item give.

const PlyValueType kAllTypes[] = {PlyValueType::Char,  PlyValueType::Short,  PlyValueType::Int,
                                  PlyValueType::UChar, PlyValueType::UShort, PlyValueType::UInt,
                                  PlyValueType::Float, PlyValueType::Double};

// Values of each file type as their bits (host order, low bytes first): the
// limits, signs, and for the floating types zeros, infinities, quiet and
// signalling NaNs, subnormals and values beyond the integer and float ranges.
std::vector<uint64_t> valuesOf(PlyValueType type) {
  // Values are bits in host order; only the low bytes of each type's size are used by itemBytes.
  switch (type) {
    case PlyValueType::Char: return {0, 1, 0xFF, 0x7F, 0x80, 42};
    case PlyValueType::Short: return {0, 0xFFFF, 0x7FFF, 0x8000, 1234};
    case PlyValueType::Int: return {0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 258, 70000};
    case PlyValueType::UChar: return {0, 255, 128, 7};
    case PlyValueType::UShort: return {0, 65535, 32768, 300};
    case PlyValueType::UInt: return {0, 4294967295u, 2147483648u, 4000000000u, 1};
    case PlyValueType::Float:
      return {0x00000000, 0x80000000, 0x3DCCCCCD, 0xC0200000, 0x501502F9, 0x4F32D05E, 0xCF32D05E,
              0x7F800000, 0xFF800000, 0x7FC00000, 0x7FA00000, 0xFFA00001, 0x00000001, 0x7F7FFFFF};
    default:
      return {0,
              0x8000000000000000ull,
              0x3FB999999999999Aull,
              0xC004000000000000ull,
              0x7E37E43C8800759Cull,
              0xC1E65A0BC0000000ull,
              0x41F0000000080000ull,
              0x41E0000000000000ull,
              0xC1E0000000200000ull,
              0x7FF0000000000000ull,
              0xFFF0000000000000ull,
              0x7FF8000000000000ull,
              0x7FF4000000000000ull,
              0x7FF0000000000001ull,
              0x0000000000000001ull,
              0x47EFFFFFF0000000ull};
  }
}

// Takes the first `size` bytes of the 64-bit bits, the low ones on this little-endian host; 258 as
// an int gives 02 01 00 00, reversed to 00 00 01 02 for big-endian.
std::string itemBytes(uint64_t bits, PlyValueType type, bool bigEndian) {
  std::string out(static_cast<size_t>(ply_type_size_table[static_cast<int>(type)]), '\0');
  std::memcpy(&out[0], &bits, out.size());
  if (bigEndian) std::reverse(out.begin(), out.end());
  return out;
}

// What store_item writes (as `stored`) for the three values.
std::string storedBytes(PlyValueType stored, int32_t i, uint32_t u, double d) {
  std::string out(static_cast<size_t>(ply_type_size_table[static_cast<int>(stored)]), '\0');
  store_item(&out[0], stored, i, u, d);
  return out;
}

// The reference path: one binary item read from its own stream, then stored as `stored`.
std::string byBinaryItem(const std::string &bytes, PlyEncoding encoding, PlyValueType type,
                         PlyValueType stored) {
  FILE *f = streamOf(bytes);
  int32_t i = 0;
  uint32_t u = 0;
  double d = 0;
  get_binary_item(f, encoding, type, &i, &u, &d);
  std::fclose(f);
  return storedBytes(stored, i, u, d);
}

std::string byAsciiItem(const char *word, PlyValueType type, PlyValueType stored) {
  int32_t i = 0;
  uint32_t u = 0;
  double d = 0;
  get_ascii_item(word, type, &i, &u, &d);
  return storedBytes(stored, i, u, d);
}

// A record of element "e": scalar "s" stored at 0, list "l" (count stored as Int
// at 16) with its block pointer at 24.
struct PairRecord {
  // With 16 bytes for s, count lands at 16 and, after the pad, the block pointer at 24; offsetof
  // is used when describing them anyway.
  unsigned char s[16];
  int32_t count;
  int32_t pad;
  unsigned char *items;
};

// Opens the file, selects "s" and "l" as `stored` and reads `records` records,
// calling `check(record index, record)` after each.
template <typename Check>
void readPairs(const std::string &file, PlyValueType stored, size_t records, Check check) {
  OpenPly ply(file);
  ASSERT_NE(ply.reader, nullptr);
  PlyPropertyDesc scalar = wantScalar("s", stored, offsetof(PairRecord, s));
  PlyPropertyDesc list =
      wantList("l", stored, offsetof(PairRecord, items), PlyValueType::Int, offsetof(PairRecord, count));
  ply_select_property(ply.reader, "e", &scalar);
  ply_select_property(ply.reader, "e", &list);
  for (size_t k = 0; k < records; ++k) {
    PairRecord record;
    // Zeroing means a list that stored no block leaves items null.
    std::memset(&record, 0, sizeof record);
    ply_get_element(ply.reader, &record);
    check(k, record);
    std::free(record.items);
  }
}

TEST(PlyConversion, EveryFileAndStoredTypePairStoresWhatItemByItemReadingStores) {
  for (PlyValueType type : kAllTypes) {
    std::vector<uint64_t> values = valuesOf(type);
    size_t n = values.size();
    for (bool big : {false, true}) {
      PlyEncoding encoding = big ? PlyEncoding::BinaryBigEndian : PlyEncoding::BinaryLittleEndian;
      std::string name = ply_type_name_table[static_cast<int>(type)];
      std::string file = std::string("ply\nformat ") + (big ? "binary_big_endian" : "binary_little_endian") +
                         " 1.0\nelement e " + std::to_string(n) + "\nproperty " + name +
                         " s\nproperty list uchar " + name + " l\nend_header\n";
      // Record k holds values[k] as the scalar and a list of two: values[k] and the next value,
      // wrapping at the end; with 6 values record 5 lists values[5] and values[0].
      for (size_t k = 0; k < n; ++k)
        file += itemBytes(values[k], type, big) + '\x02' + itemBytes(values[k], type, big) +
                itemBytes(values[(k + 1) % n], type, big);
      for (PlyValueType stored : kAllTypes) {
        SCOPED_TRACE(name + " stored as " + ply_type_name_table[static_cast<int>(stored)] +
                     (big ? ", BE" : ", LE"));
        size_t size = static_cast<size_t>(ply_type_size_table[static_cast<int>(stored)]);
        // Every pair of file type and stored type, in both byte orders, is compared byte for byte
        // with the item-by-item reference.
        readPairs(file, stored, n, [&](size_t k, const PairRecord &record) {
          std::string first = byBinaryItem(itemBytes(values[k], type, big), encoding, type, stored);
          std::string second =
              byBinaryItem(itemBytes(values[(k + 1) % n], type, big), encoding, type, stored);
          EXPECT_EQ(std::string(reinterpret_cast<const char *>(record.s), size), first)
              << "scalar, value " << k;
          ASSERT_EQ(record.count, 2);
          ASSERT_NE(record.items, nullptr);
          EXPECT_EQ(std::string(reinterpret_cast<const char *>(record.items), size), first)
              << "list, value " << k;
          EXPECT_EQ(std::string(reinterpret_cast<const char *>(record.items) + size, size), second)
              << "list, value " << (k + 1) % n;
        });
      }
    }
  }
}

TEST(PlyConversion, AsciiWordsStoreWhatGetAsciiItemAndStoreItemGiveForEveryPair) {
  // The words include fractions, negatives for unsigned types, values just past the 32-bit limits,
  // NaN, infinity, hex, junk, a leading plus, trailing junk, overflow, negative zero and a leading
  // vertical tab.
  const char *words[] = {"0",          "-1",         "1",           "3.9",        "-2.5", "1e10", "-3e9",
                         "4294967295", "4294967296", "-2147483649", "2147483648", "nan",  "-inf", "0x10",
                         "abc",        "+7",         "12abc",       "1e400",      "-0",   "\v42"};
  size_t n = sizeof words / sizeof words[0];
  for (PlyValueType type : kAllTypes) {
    std::string name = ply_type_name_table[static_cast<int>(type)];
    std::string file = "ply\nformat ascii 1.0\nelement e " + std::to_string(n) + "\nproperty " + name +
                       " s\nproperty list uchar " + name + " l\nend_header\n";
    for (size_t k = 0; k < n; ++k)
      file += std::string(words[k]) + " 2 " + words[k] + "\t" + words[(k + 1) % n] + "\n";
    for (PlyValueType stored : kAllTypes) {
      SCOPED_TRACE(name + " stored as " + ply_type_name_table[static_cast<int>(stored)]);
      size_t size = static_cast<size_t>(ply_type_size_table[static_cast<int>(stored)]);
      readPairs(file, stored, n, [&](size_t k, const PairRecord &record) {
        std::string first = byAsciiItem(words[k], type, stored);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(record.s), size), first)
            << "scalar '" << words[k] << "'";
        ASSERT_NE(record.items, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(record.items), size), first)
            << "list '" << words[k] << "'";
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(record.items) + size, size),
                  byAsciiItem(words[(k + 1) % n], type, stored));
      });
    }
  }
}

// Widening a float to the item's double makes a signalling NaN quiet; a float
// stored as float therefore comes out quiet too, on every path.
TEST(PlyConversion, ASignallingFloatNaNIsStoredQuiet) {
  // 0x7FA00000 is a signalling float NaN; setting the quiet bit (0x00400000) gives the 0x7FE00000
  // expected below.
  const std::string snan = bytesOf<uint32_t>(0x7FA00000u, false);
  OpenPly ply(
      "ply\nformat binary_little_endian 1.0\nelement e 1\nproperty float s\nproperty list uchar float l\n"
      "end_header\n" +
      snan + '\x01' + snan);
  ASSERT_NE(ply.reader, nullptr);
  PlyPropertyDesc scalar = wantScalar("s", PlyValueType::Float, 0);
  // The count is stored as an Int at offset 4 and the block pointer at 8.
  PlyPropertyDesc list = wantList("l", PlyValueType::Float, 8, PlyValueType::Int, 4);
  ply_select_property(ply.reader, "e", &scalar);
  ply_select_property(ply.reader, "e", &list);
  struct {
    uint32_t s;
    int32_t count;
    uint32_t *items;
  } record{};
  ply_get_element(ply.reader, &record);
  EXPECT_EQ(record.s, 0x7FE00000u);
  ASSERT_NE(record.items, nullptr);
  EXPECT_EQ(record.items[0], 0x7FE00000u);
  std::free(record.items);
}

TEST(PlyStoreItem, WritesTheLowBitsOfTheValueForTheDestinationType) {
  unsigned char out[8];
  // The value is cut to the destination's width: 0x1FF as a char keeps 0xFF, read as -1; 0x12345
  // as a ushort keeps 0x2345.
  store_item(out, PlyValueType::Char, 0x1FF, 0x1FF, 0);
  EXPECT_EQ(static_cast<int8_t>(out[0]), -1);
  store_item(out, PlyValueType::UShort, 0, 0x12345, 0);
  uint16_t us;
  std::memcpy(&us, out, 2);
  EXPECT_EQ(us, 0x2345);
  store_item(out, PlyValueType::Float, 0, 0, 0.1);
  float f;
  std::memcpy(&f, out, 4);
  EXPECT_EQ(f, 0.1f);
  unsigned char buffer[] = {1, 2, 3, 4, 5};
  // With an odd length the middle byte stays in place.
  ply_reverse_bytes(buffer, 5);
  EXPECT_THAT(buffer, ElementsAre(5, 4, 3, 2, 1));
}

// ---------------------------------------------------------------------------
// Process exits

// Opens the header and reads one record of element "e" with property "v" stored
// as `stored` — for use inside death tests.
void readOne(const std::string &file, PlyValueType stored = PlyValueType::Int) {
  FILE *f = streamOf(file);
  int n = 0;
  char **names = nullptr;
  PlyReader *r = keptUntilExit(ply_open_header(f, &n, &names));
  if (r == nullptr) std::exit(100);
  // The items and the count are both stored as `stored`, at offsets 8 and 0, so a bad stored type
  // reaches store_item whichever the property is.
  PlyPropertyDesc want = wantList("v", stored, 8, stored, 0);
  ply_select_property(r, "e", &want);
  unsigned char record[16];
  ply_get_element(r, record);
  std::exit(0);
}

TEST(PlyDeathTest, DamagedBodiesEndTheProcessWithTheirMessageAndCode) {
  const std::string ascii = "ply\nformat ascii 1.0\nelement e 2\n";
  const std::string binary = "ply\nformat binary_little_endian 1.0\nelement e 2\n";
  // The anchors require standard error to hold exactly this one line.
  const char *eof = "^ply_get_element: unexpected end of file\n$";
  const char *fread = "^PLY ERROR: fread\\(\\) failed -- aborting\\.\n$";
  EXPECT_EXIT(readOne(ascii + "property int v\nend_header\n"),
              ExitedWithCode(test_host::kExitStatusOfMinusOne), eof);
  // Two properties are declared but the line has one word, which ends as the same end-of-file
  // message.
  EXPECT_EXIT(readOne(ascii + "property int v\nproperty int w\nend_header\n1\n"),
              ExitedWithCode(test_host::kExitStatusOfMinusOne), eof)
      << "a line with too few words";
  EXPECT_EXIT(readOne(ascii + "property list uchar int v\nend_header\n3 1 2\n"),
              ExitedWithCode(test_host::kExitStatusOfMinusOne), eof)
      << "a list with too few items";
  // A blank line is a record line with no words and fails like a missing one.
  EXPECT_EXIT(readOne(ascii + "property int v\nend_header\n\n"),
              ExitedWithCode(test_host::kExitStatusOfMinusOne), eof)
      << "a blank line";
  // Binary short reads exit with code 1 and the fread message, unlike the ascii ones, which exit
  // with -1's status.
  EXPECT_EXIT(readOne(binary + "property int v\nend_header\n\x01\x02"), ExitedWithCode(1), fread);
  EXPECT_EXIT(readOne(binary + "property list uchar int v\nend_header\n\x02\x01\x00\x00\x00"),
              ExitedWithCode(1), fread);
  EXPECT_EXIT(readOne(binary + "property float32 v\nend_header\n\x01\x02\x03\x04"), ExitedWithCode(1), fread);
  // "float32" leaves the property's type Invalid, printed as code 0 by get_ascii_item.
  EXPECT_EXIT(readOne(ascii + "property float32 v\nend_header\n1\n"),
              ExitedWithCode(test_host::kExitStatusOfMinusOne), "^get_ascii_item: bad type = 0\n$");
  EXPECT_EXIT(readOne(ascii + "property int v\nend_header\n1\n", PlyValueType::Invalid),
              ExitedWithCode(test_host::kExitStatusOfMinusOne), "^store_item: bad type = 0\n$");
  // Type code 12 lies past the known types, so store_item rejects it while storing the list's
  // item.
  EXPECT_EXIT(readOne(binary + "property list uchar int v\nend_header\n\x01\x05\x00\x00\x00",
                      static_cast<PlyValueType>(12)),
              ExitedWithCode(test_host::kExitStatusOfMinusOne), "^store_item: bad type = 12\n$");
}

TEST(PlyDeathTest, BadTypeCodesInDescriptionsEndTheProcess) {
  // The property's type code is overwritten after the header is read, and the element is made
  // current directly, so the bad code reaches the item readers.
  auto readWithType = [](const char *format, int code) {
    FILE *f = streamOf(std::string("ply\nformat ") + format +
                       " 1.0\nelement e 1\nproperty int v\nend_header\n1234\n");
    int n = 0;
    char **names = nullptr;
    PlyReader *r = keptUntilExit(ply_open_header(f, &n, &names));
    r->elements[0]->properties[0]->value_type = static_cast<PlyValueType>(code);
    r->current_element = r->elements[0];
    int32_t record = 0;
    ply_get_element(r, &record);
    std::exit(0);
  };
  EXPECT_EXIT(readWithType("binary_big_endian", 9), ExitedWithCode(test_host::kExitStatusOfMinusOne),
              "^get_binary_item: bad type = 9\n$");
  EXPECT_EXIT(readWithType("ascii", -3), ExitedWithCode(test_host::kExitStatusOfMinusOne),
              "^get_ascii_item: bad type = -3\n$");
}

TEST(PlyDeathTest, ReadingWithoutACurrentElementEndsTheProcess) {
  auto readUnselected = [](const char *select) {
    FILE *f = streamOf("ply\nformat ascii 1.0\nelement e 1\nproperty int v\nend_header\n1\n");
    int n = 0;
    char **names = nullptr;
    PlyReader *r = keptUntilExit(ply_open_header(f, &n, &names));
    if (select) {
      PlyPropertyDesc want = wantScalar("v", PlyValueType::Int, 0);
      ply_select_property(r, select, &want);
    }
    int32_t record = 0;
    ply_get_element(r, &record);
    std::exit(0);
  };
  // Without selection there is no current element; selecting an unknown element prints its warning
  // first and also leaves none.
  EXPECT_EXIT(readUnselected(nullptr), ExitedWithCode(test_host::kExitStatusOfMinusOne),
              "^ply_get_element: no current element");
  EXPECT_EXIT(readUnselected("edge"), ExitedWithCode(test_host::kExitStatusOfMinusOne),
              "^Warning:  Can't find property 'v' in element 'edge'\nply_get_element: no current element");
}

TEST(PlyDeathTest, AFailedAllocationNamesItsLineAndFileAndEndsTheProcess) {
  // Half of SIZE_MAX cannot be allocated; volatile keeps the compiler from treating the size as a
  // known constant.
  volatile size_t huge = std::numeric_limits<size_t>::max() / 2;
  // The message names the caller's own line and the name of its source file.
  const std::string file = std::string(__FILE__).substr(std::string(__FILE__).find_last_of("/\\") + 1);
  const std::string here =
      "Memory allocation bombed on line " + std::to_string(__LINE__ + 1) + " in " + file + "\n";
  EXPECT_EXIT(ply_checked_alloc(huge), ExitedWithCode(1), ::testing::StrEq(here));
  // A zero-byte request does not end the process, and its result can be freed.
  void *none = ply_checked_alloc(0);
  std::free(none);
}

// Reads one record of element "e" with list "v" stored as `stored` from the
// stream, in a child whose memory is capped at 1 GB — for use inside death tests.
[[noreturn]] void readOneLimited(FILE *stream, PlyValueType stored) {
  // Exit 101 marks a stream that could not be made or a cap that could not be set, so it cannot be
  // taken for the reader's exit.
  if (stream == nullptr || !capChildMemory()) std::exit(101);
  int n = 0;
  char **names = nullptr;
  PlyReader *r = keptUntilExit(ply_open_header(stream, &n, &names));
  if (r == nullptr) std::exit(100);
  PlyPropertyDesc want = wantList("v", stored, 8, PlyValueType::Int, 0);
  ply_select_property(r, "e", &want);
  unsigned char record[16];
  ply_get_element(r, record);
  std::exit(0);
}

// A list whose count promises more than the file holds ends as the short read it
// would become, before its block is requested: in a child that could not have
// that block, the message is still the reader's, not a failed allocation. On a
// 32-bit host these counts times the stored size do not fit in size_t.
TEST(PlyDeathTest, AListLongerThanWhatIsLeftEndsAsAShortReadBeforeItsBlockIsRequested) {
  const std::string fread = "^PLY ERROR: fread\\(\\) failed -- aborting\\.\n$";
  struct Case {
    const char *label;
    std::string file;
    PlyValueType stored;
    int code;
    std::string message;
  };
  // At 8 bytes each, INT32_MAX doubles would need about 16 GB against 64 bytes present; 2^30 + 1
  // ints need 4 GB + 4 bytes, past a 32-bit size_t; the ascii line holds 3 items for the same
  // count.
  const Case cases[] = {
      {"int count, double items, binary",
       "ply\nformat binary_little_endian 1.0\nelement e 1\n"
       "property list int double v\nend_header\n" +
           bytesOf<int32_t>(INT32_MAX, false) + std::string(64, '\0'),
       PlyValueType::Double, 1, fread},
      {"2^30 + 1 uchar items stored as int, binary",
       "ply\nformat binary_big_endian 1.0\nelement e 1\n"
       "property list uint uchar v\nend_header\n" +
           bytesOf<uint32_t>(1073741825u, true) + "\x01\x02\x03",
       PlyValueType::Int, 1, fread},
      {"2^30 + 1 int items on a short ascii line",
       "ply\nformat ascii 1.0\nelement e 1\nproperty list int int v\n"
       "end_header\n1073741825 1 2 3\n",
       PlyValueType::Int, test_host::kExitStatusOfMinusOne, "^ply_get_element: unexpected end of file\n$"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EXIT(readOneLimited(streamOf(c.file), c.stored), ExitedWithCode(c.code), c.message);
  }
}

TEST(PlyDeathTest, AFailedListBlockAllocationNamesTheReadersLineAndEndsTheProcess) {
  if (test_host::underWine())
    GTEST_SKIP() << "Wine accepts a job's process memory limit but does not enforce it, so the large list "
                    "blocks cannot be made to fail";
  // The reader's own allocation failure names a line in plyfile.cpp, whose number the test does
  // not fix.
  const auto bombed = ::testing::AllOf(::testing::StartsWith("Memory allocation bombed on line "),
                                       ::testing::EndsWith(" in plyfile.cpp\n"));
  // 2^28 one-byte items that the (sparse) file does hold, stored as 8-byte doubles:
  // a 2 GB block in a child that may use 1 GB.
  const std::string held =
      "ply\nformat binary_little_endian 1.0\nelement e 1\nproperty list int uchar v\n"
      "end_header\n" +
      bytesOf<int32_t>(1 << 28, false);
  // The file holds the 2^28 bytes as a hole; stored as doubles they need 2^28 × 8 = 2 GB, twice
  // what the child may use.
  EXPECT_EXIT(readOneLimited(sparseStreamOf(held, 1L << 28), PlyValueType::Double), ExitedWithCode(1),
              bombed);
  // From a pipe, whose length is unknown, the block is requested as the count
  // says: 2^30 + 1 ints, more than a 32-bit size_t holds and more than 1 GB.
  const std::string piped =
      "ply\nformat binary_little_endian 1.0\nelement e 1\nproperty list int uchar v\n"
      "end_header\n" +
      bytesOf<int32_t>(1073741825, false) + "\x01\x02";
  EXPECT_EXIT(readOneLimited(pipeOf(piped), PlyValueType::Int), ExitedWithCode(1), bombed);
}

// ---------------------------------------------------------------------------
// Failures reported to the caller

// Reads the records of element "e" (list "v" or scalar "v", stored as Int) in
// report mode; the failure it reports, or none.
struct Reported {
  // failed and message come from the PlyFailure caught; code is the exit code the failure would
  // have ended with, and ended is whether the file ran out where more was needed.
  bool failed = false;
  int code = 0;
  bool ended = false;
  std::string message;
  std::string printed;
};

// `printed` holds what went to standard error, unless the caller captures it (a death test).
Reported readAllReported(FILE *stream, PlyValueType stored = PlyValueType::Int, bool captureStderr = true) {
  Reported out;
  int n = 0;
  char **names = nullptr;
  if (captureStderr) testing::internal::CaptureStderr();
  PlyReader *r = ply_open_header(stream, &n, &names, reporting());
  EXPECT_NE(r, nullptr);
  if (r != nullptr) {
    PlyPropertyDesc want = wantList("v", stored, 8, PlyValueType::Int, 0);
    ply_select_property(r, "e", &want);
    unsigned char record[16] = {};
    try {
      for (int i = 0; i < r->elements[0]->record_count; ++i) {
        std::memset(record, 0, sizeof record);
        ply_get_element(r, record);
        // The header's list flag tells whether offset 8 holds a block pointer to free.
        if (r->elements[0]->properties[0]->list_flag) {
          void *block = nullptr;
          std::memcpy(&block, record + 8, sizeof block);
          std::free(block);
        }
      }
    } catch (const PlyFailure &failure) {
      out.failed = true;
      out.code = failure.exit_code();
      out.ended = failure.file_ended();
      out.message = failure.what();
      // A block already put in the record is the caller's.
      if (r->elements[0]->properties[0]->list_flag) {
        void *block = nullptr;
        std::memcpy(&block, record + 8, sizeof block);
        std::free(block);
      }
    }
    for (int i = 0; i < n; ++i) std::free(names[i]);
    std::free(names);
    ply_release_reader(r);
  }
  // Standard error is captured across opening and reading, so anything the reader printed appears
  // in printed.
  if (captureStderr) out.printed = testing::internal::GetCapturedStderr();
  std::fclose(stream);
  return out;
}

TEST(PlyReportFailures, DamagedBodiesAreReportedWithTheMessageAndCodeTheyWouldEndWith) {
  const std::string ascii = "ply\nformat ascii 1.0\nelement e 2\n";
  const std::string binary = "ply\nformat binary_little_endian 1.0\nelement e 2\n";
  const auto bad = static_cast<PlyValueType>(12);
  struct Case {
    const char *label;
    std::string file;
    PlyValueType stored;
    int code;
    const char *message;
    bool ended;  // the file ended where more was needed
  };
  // ended is true only when the stream itself ran out: the short list on the second, last line is
  // a line too short while the file goes on, so it is false.
  const Case cases[] = {
      {"ascii, end of file", ascii + "property int v\nend_header\n1\n", PlyValueType::Int, -1,
       "ply_get_element: unexpected end of file", true},
      {"ascii, a list with too few items", ascii + "property list uchar int v\nend_header\n3 1 2 3\n3 1 2\n",
       PlyValueType::Int, -1, "ply_get_element: unexpected end of file", false},
      {"ascii, a NUL byte cuts a record line short",
       ascii + "property int v\nproperty int w\nend_header\n1 2\n" + std::string("3\0 4\n", 5), PlyValueType::Int,
       -1, "ply_get_element: a NUL byte in a record line of the ascii body", false},
      // Item by item, the first item of a list that cannot fit in its line already fails.
      {"ascii, a list of a bad item type on a short line", ascii + "property list uchar float32 v\nend_header\n3 1 2\n",
       PlyValueType::Int, -1, "get_ascii_item: bad type = 0", false},
      {"ascii, a list of a bad stored type on a short line", ascii + "property list uchar int v\nend_header\n9 1 2\n",
       bad, -1, "store_item: bad type = 12", false},
      {"binary, short list",
       binary + "property list uchar int v\nend_header\n\x01" + bytesOf<int32_t>(5, false) + "\x02" +
           bytesOf<int32_t>(1, false),
       PlyValueType::Int, 1, "PLY ERROR: fread() failed -- aborting.", true},
      {"binary, float32", binary + "property float32 v\nend_header\n\x01\x02\x03\x04", PlyValueType::Int, 1,
       "PLY ERROR: fread() failed -- aborting.", false},
      {"ascii, float32", ascii + "property float32 v\nend_header\n1\n", PlyValueType::Int, -1,
       "get_ascii_item: bad type = 0", false},
      {"bad stored type", binary + "property list uchar int v\nend_header\n\x01" + bytesOf<int32_t>(5, false), bad,
       -1, "store_item: bad type = 12", false},
      {"bad stored type, a list longer than the file",
       binary + "property list int int v\nend_header\n" + bytesOf<int32_t>(100000, false) +
           bytesOf<int32_t>(5, false),
       bad, -1, "store_item: bad type = 12", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Reported r = readAllReported(streamOf(c.file), c.stored);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.ended, c.ended);
    EXPECT_EQ(r.printed, "") << "reported, not printed";
  }
  // A well-formed file with two lists reads whole with nothing reported.
  Reported whole = readAllReported(streamOf(ascii + "property list uchar int v\nend_header\n1 7\n2 8 9\n"));
  EXPECT_FALSE(whole.failed) << whole.message;
}

// A reader bounds its lines when asked to: a header that has not ended within
// the limit is refused (reported, or a null reader), and so is a longer record
// line of an ascii body, however the stream is read; without a limit lines of
// any length are read whole.
TEST(PlyReportFailures, ABoundedReaderRefusesLongerHeadersAndLines) {
  const std::string longWord(5000, 'w');
  const std::string head = "ply\nformat ascii 1.0\n";
  const std::string body = "element e 1\nproperty int v\nend_header\n";
  struct Case {
    const char *label;
    std::string file;
    long zeros;  // appended as a hole
    const char *message;
  };
  // Each long case exceeds 4096 bytes before end_header (5000 w's or 5000 newlines); the zero
  // cases put a 64 MB hole after or instead of the first line, which the limit stops at 4096
  // bytes.
  const Case cases[] = {
      {"a long first line", "ply " + longWord + "\nformat ascii 1.0\n" + body, 0,
       "ply_open_header: the header has not ended within its first 4096 bytes"},
      {"a long comment", head + "comment " + longWord + "\n" + body, 0,
       "ply_open_header: the header has not ended within its first 4096 bytes"},
      {"many short lines", head + std::string(5000, '\n') + body, 0,
       "ply_open_header: the header has not ended within its first 4096 bytes"},
      {"zeros after the first line", "ply\n", 1L << 26,
       "ply_open_header: the header has not ended within its first 4096 bytes"},
      {"zeros from the start", "", 1L << 26,
       "ply_open_header: the header has not ended within its first 4096 bytes"},
      {"a long record line", head + body + longWord + "\n", 0,
       "ply_get_element: a record line longer than 4096 bytes"},
  };
  for (bool piped : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.label) + (piped ? ", piped" : ", regular file"));
      // A pipe holds only a few kilobytes, so the 64 MB cases run on regular files only.
      if (piped && c.zeros > 0) continue;  // a pipe holds a few kilobytes
      auto open = [&] { return piped ? pipeOf(c.file) : sparseStreamOf(c.file, c.zeros); };
      FILE *f = open();
      ASSERT_NE(f, nullptr);
      int n = 0;
      char **names = nullptr;
      std::string message;
      PlyReader *r = nullptr;
      try {
        // The limit of 4096 is passed with reporting on, so a refused header or record line throws
        // PlyFailure with the message.
        r = ply_open_header(f, &n, &names, reporting(4096));
        if (r != nullptr) {
          PlyPropertyDesc want = wantScalar("v", PlyValueType::Int, 0);
          ply_select_property(r, "e", &want);
          int32_t v = 0;
          ply_get_element(r, &v);
        }
      } catch (const PlyFailure &failure) {
        message = failure.what();
      }
      EXPECT_EQ(message, c.message);
      if (r != nullptr) {
        for (int i = 0; i < n; ++i) std::free(names[i]);
        std::free(names);
        ply_release_reader(r);
      }
      std::fclose(f);
      // The zero cases and the long record line skip the unbounded check; a long record line also
      // passes the header, so the quiet check does not apply.
      if (c.zeros > 0 || std::string(c.label) == "a long record line") continue;
      // Not reported: the header is rejected as any other.
      f = open();
      PlyReadOptions quiet;
      quiet.line_limit = 4096;
      names = nullptr;
      // With a limit but no reporting, the same headers give a null reader instead of a failure.
      EXPECT_EQ(ply_open_header(f, &n, &names, quiet), nullptr);
      std::fclose(f);
      // No limit: lines of any length.
      OpenPly unbounded(c.file);
      EXPECT_NE(unbounded.reader, nullptr);
    }
  }
}

// A reader's way of reading its stream stays with the reader. A caller that
// closes the stream and releases the reader itself (its descriptions and the
// record, with free) leaves nothing behind that a later stream, perhaps at the
// same address, could be taken for: a pipe's lines, one of them ended by a lone
// CR, come out whole.
TEST(PlySplitLine, AStreamAtTheAddressOfAClosedOneIsReadAsItself) {
  FILE *file = streamOf("ply\nformat ascii 1.0\ncomment c\nelement e 0\nproperty int v\nend_header\n");
  int n = 0;
  char **names = nullptr;
  PlyReader *reader = ply_open_header(file, &n, &names);
  ASSERT_NE(reader, nullptr);
  for (int i = 0; i < n; ++i) std::free(names[i]);
  std::free(names);
  // The reader is taken apart with free, field by field, instead of ply_release_reader, and its
  // stream is closed.
  for (int i = 0; i < reader->element_count; ++i) {
    PlyElementDesc *e = reader->elements[i];
    for (int k = 0; k < e->property_count; ++k) {
      std::free(e->properties[k]->property_name);
      std::free(e->properties[k]);
    }
    std::free(e->properties);
    std::free(e->store_flags);
    std::free(e->element_name);
    std::free(e);
  }
  std::free(reader->elements);
  for (int i = 0; i < reader->comment_count; ++i) std::free(reader->comment_texts[i]);
  std::free(reader->comment_texts);
  std::free(reader->info_texts);
  // The closed stream's address is kept only to compare with the pipe's.
  const void *closedAt = file;
  std::fclose(file);
  std::free(reader);

  FILE *pipe = pipeOf("a\rb\n");
  ASSERT_NE(pipe, nullptr);
  if (static_cast<const void *>(pipe) != closedAt)
    std::fprintf(stderr, "note: the pipe's stream is not at the closed stream's address\n");
  std::vector<std::string> words;
  for (;;) {
    int count = 0;
    char *copy = nullptr;
    char **line = ply_split_line(pipe, &count, &copy);
    if (line == nullptr) break;
    for (int i = 0; i < count; ++i) words.emplace_back(line[i]);
    std::free(line);
  }
  std::fclose(pipe);
  // "a\rb\n" must give two lines, "a" ended by the lone CR and "b" by the LF.
  EXPECT_EQ(words, (std::vector<std::string>{"a", "b"}));
}

// A binary record that ends early keeps what reading it item by item would
// have stored before the failure: the whole scalars before the short one, and
// the whole items of a list in the block the caller owns, in host order.
TEST(PlyReportFailures, AShortBinaryRecordKeepsTheWholeItemsBeforeItsEnd) {
  // z has only 2 of its 4 bytes, so x and y are stored as 1.5 and 2.5 and z keeps its -1.
  OpenPly scalars(
      "ply\nformat binary_big_endian 1.0\nelement e 1\nproperty float x\nproperty float y\n"
      "property float z\nend_header\n" +
          bytesOf(1.5f, true) + bytesOf(2.5f, true) + "\x40\x00",
      reporting());
  ASSERT_NE(scalars.reader, nullptr);
  float xyz[3] = {-1.0f, -1.0f, -1.0f};
  const char *names[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    PlyPropertyDesc want = wantScalar(names[i], PlyValueType::Float, 4 * i);
    ply_select_property(scalars.reader, "e", &want);
  }
  EXPECT_THROW(ply_get_element(scalars.reader, xyz), PlyFailure);
  EXPECT_THAT(xyz, ElementsAre(1.5f, 2.5f, -1.0f));

  // The count says 3 but only 258, -7 and two bytes of a third item follow; the count is stored as
  // 3 and the block keeps the two whole items.
  OpenPly list("ply\nformat binary_big_endian 1.0\nelement e 1\nproperty list uchar int l\nend_header\n\x03" +
                   bytesOf<int32_t>(258, true) + bytesOf<int32_t>(-7, true) + "\x00\x01",
               reporting());
  ASSERT_NE(list.reader, nullptr);
  PlyPropertyDesc want = wantList("l", PlyValueType::Int, 8, PlyValueType::Int, 0);
  ply_select_property(list.reader, "e", &want);
  struct {
    int32_t count;
    int32_t pad;
    int32_t *items;
  } record{};
  EXPECT_THROW(ply_get_element(list.reader, &record), PlyFailure);
  EXPECT_EQ(record.count, 3);
  ASSERT_NE(record.items, nullptr);
  EXPECT_EQ(record.items[0], 258);
  EXPECT_EQ(record.items[1], -7);
  std::free(record.items);
}

// Reporting belongs to the reader opened with it: another reader, opened
// without, still ends the process, even while the reporting one is alive.
TEST(PlyReportFailures, BelongsToTheReaderOpenedWithIt) {
  const std::string damaged = "ply\nformat ascii 1.0\nelement e 1\nproperty int v\nend_header\n";
  // Inside the child, exit 3 means the reporting reader did not throw and 4 that it threw for
  // something other than the file's end; only the second reader's message and code pass.
  auto readBoth = [&] {
    OpenPly reported(damaged, reporting());
    PlyPropertyDesc want = wantScalar("v", PlyValueType::Int, 0);
    ply_select_property(reported.reader, "e", &want);
    int32_t v = 0;
    try {
      ply_get_element(reported.reader, &v);
      std::exit(3);  // not reported
    } catch (const PlyFailure &failure) {
      if (!failure.file_ended()) std::exit(4);
    }
    FILE *f = streamOf(damaged);
    int n = 0;
    char **names = nullptr;
    // The second reader is opened without options, so the same end of file ends the process.
    PlyReader *r = keptUntilExit(ply_open_header(f, &n, &names));
    ply_select_property(r, "e", &want);
    ply_get_element(r, &v);
    std::exit(0);
  };
  EXPECT_EXIT(readBoth(), ExitedWithCode(test_host::kExitStatusOfMinusOne),
              "^ply_get_element: unexpected end of file\n$");
}

TEST(PlyDeathTest, AFailedAllocationIsReportedWithTheReadersLine) {
  if (test_host::underWine()) GTEST_SKIP() << "Wine does not enforce a job's process memory limit";
  // The reported allocation failure is printed as "code message|" and the child exits 7, so the
  // expected output proves the failure was reported with code 1 rather than ending the process.
  auto reportedBlock = [] {
    if (!capChildMemory()) std::exit(101);
    const std::string piped =
        "ply\nformat binary_little_endian 1.0\nelement e 1\nproperty list int uchar v\n"
        "end_header\n" +
        bytesOf<int32_t>(1073741825, false) + "\x01\x02";
    // Standard error is not captured here, so the death test can match what the child prints.
    Reported r = readAllReported(pipeOf(piped), PlyValueType::Int, false);
    std::fprintf(stderr, "%d %s|", r.code, r.message.c_str());
    std::exit(r.failed ? 7 : 0);
  };
  EXPECT_EXIT(reportedBlock(), ExitedWithCode(7),
              ::testing::MatchesRegex("1 Memory allocation bombed on line [0-9]+ in plyfile.cpp\\|"));
}

}  // namespace
