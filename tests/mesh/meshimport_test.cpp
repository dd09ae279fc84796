// Mesh import and vertex normals: what a PLY file yields as vertex and face
// arrays, the files the import refuses, and the normals' rules.
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mesh/meshimport.h"
#include "ply/plyfile.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Normals

struct NormalCase {
  // Shown by SCOPED_TRACE, so a failure names the case.
  const char *label;
  // Three floats per vertex; the vertex count is the size divided by 3.
  std::vector<float> positions;  // x y z per vertex
  // Each inner list is one face's indices into positions.
  std::vector<std::vector<int32_t>> faces;
  // Same layout as positions. All zeros is expected where a vertex gets no usable normal.
  std::vector<float> normals;  // expected nx ny nz per vertex
};

// Fills the normal fields with 9 before computing, so a vertex whose normal is never written still
// shows 9 and fails the comparison.
void expectNormals(const NormalCase &c) {
  SCOPED_TRACE(c.label);
  std::vector<MeshVertex> vertices(c.positions.size() / 3);
  for (size_t i = 0; i < vertices.size(); ++i)
    vertices[i] =
        MeshVertex{c.positions[3 * i], c.positions[3 * i + 1], c.positions[3 * i + 2], 9.0f, 9.0f, 9.0f};
  // Copied because MeshFace holds a non-const pointer while c is const. The copy lives until the
  // end of the function, so the indices pointers taken from it stay valid through
  // computeVertexNormals.
  std::vector<std::vector<int32_t>> lists = c.faces;
  std::vector<MeshFace> faces;
  // The count is stored in a uint8_t. These cases hold at most four indices, well within that.
  for (auto &list : lists) faces.push_back(MeshFace{static_cast<uint8_t>(list.size()), list.data()});
  computeVertexNormals(static_cast<int32_t>(faces.size()), vertices.data(),
                       static_cast<int32_t>(vertices.size()), faces.data());
  for (size_t i = 0; i < vertices.size(); ++i) {
    // A tolerance of 1e-6 allows for float rounding in normalising, such as 1/sqrt(2) in the
    // unequal-areas case.
    EXPECT_NEAR(vertices[i].nx, c.normals[3 * i], 1e-6) << "vertex " << i;
    EXPECT_NEAR(vertices[i].ny, c.normals[3 * i + 1], 1e-6) << "vertex " << i;
    EXPECT_NEAR(vertices[i].nz, c.normals[3 * i + 2], 1e-6) << "vertex " << i;
  }
}

TEST(ComputeVertexNormals, FollowsTheRightHandRuleAndWeighsEveryFaceOnce) {
  // 1/sqrt(2) ≈ 0.7071 is each component of the even mean of (0,0,1) and (0,1,0) after
  // normalising.
  const float h = static_cast<float>(1.0 / std::sqrt(2.0));
  // The other expected values follow from the right-hand rule. For {0,1,2} at
  // (0,0,0),(1,0,0),(0,1,0), (v1-v0)x(v2-v0) = (0,0,1). Cancelling faces and degenerate faces give
  // zero vectors, not NaN. A face only 1e-6 high still yields a full unit normal.
  const NormalCase cases[] = {
      {"counter-clockwise triangle", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}}, {0, 0, 1, 0, 0, 1, 0, 0, 1}},
      {"clockwise triangle", {0, 0, 0, 0, 1, 0, 1, 0, 0}, {{0, 1, 2}}, {0, 0, -1, 0, 0, -1, 0, 0, -1}},
      {"square as one face",
       {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
       {{0, 1, 2, 3}},
       {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
      // A small triangle in the xy plane and one ten times its area in the xz
      // plane share the edge 0-1: the shared vertices get the even mean.
      {"unequal areas weigh the same",
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, -10},
       {{0, 1, 2}, {0, 1, 3}},
       {0, h, h, 0, h, h, 0, 0, 1, 0, 1, 0}},
      {"unused vertex",
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5},
       {{0, 1, 2}},
       {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}},
      {"degenerate face on a line", {0, 0, 0, 1, 0, 0, 2, 0, 0}, {{0, 1, 2}}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"two-index face", {0, 0, 0, 1, 0, 0}, {{0, 1}}, {0, 0, 0, 0, 0, 0}},
      {"opposite faces cancel",
       {0, 0, 0, 1, 0, 0, 0, 1, 0},
       {{0, 1, 2}, {0, 2, 1}},
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"nearly degenerate face counts fully",
       {0, 0, 0, 1, 0, 0, 0.5f, 1e-6f, 0},
       {{0, 1, 2}},
       {0, 0, 1, 0, 0, 1, 0, 0, 1}},
  };
  // Each case runs on its own arrays, so one case's results cannot leak into the next.
  for (const NormalCase &c : cases) expectNormals(c);
}

// Single precision, also where wider arithmetic would give another answer: the
// squared length of a 1e-20 triangle's cross product underflows to 0 (no normal),
// that of a 1e20 triangle overflows (NaN), whatever the build's target.
TEST(ComputeVertexNormals, IsSinglePrecisionAtTheEdgesOfTheFloatRange) {
  struct Case {
    const char *label;
    float size;
    bool nan;
  };
  // With legs of 1e-20, the cross product's z is 1e-40, and its square of 1e-80 is 0 in float.
  // With legs of 1e20, z is 1e40, which is already infinite in float, and normalising inf by inf
  // gives NaN.
  const Case cases[] = {{"tiny triangle", 1e-20f, false}, {"huge triangle", 1e20f, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Normals start at 9, so zeros in the expectations prove they were written.
    MeshVertex v[3] = {{0, 0, 0, 9, 9, 9}, {c.size, 0, 0, 9, 9, 9}, {0, c.size, 0, 9, 9, 9}};
    int32_t indices[3] = {0, 1, 2};
    MeshFace face{3, indices};
    computeVertexNormals(1, v, 3, &face);
    // All three vertices share the single face, so each gets the same result.
    for (const MeshVertex &n : v) {
      if (c.nan) {
        EXPECT_TRUE(std::isnan(n.nx) && std::isnan(n.ny) && std::isnan(n.nz));
      } else {
        EXPECT_EQ(n.nx, 0.0f);
        EXPECT_EQ(n.ny, 0.0f);
        EXPECT_EQ(n.nz, 0.0f);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Import

class MeshImport : public ::testing::Test {
 protected:
  // Each test gets its own directory, and TearDown removes it whole.
  fs::path dir;
  void SetUp() override {
    // The name joins the run's random seed and the test's name.
    dir = fs::temp_directory_path() /
          ("glintwork_mesh_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Binary mode keeps the bytes exact, with no CRLF translation on Windows, which the binary PLY
  // bodies and embedded NULs rely on.
  std::string write(const std::string &name, const std::string &bytes) {
    fs::path p = dir / name;
    FILE *f = std::fopen(p.string().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p.string();
  }
};

// The import's outcome as plain values: vectors in place of the arrays, so tests compare and the
// arrays are already freed.
struct Imported {
  bool ok = false;
  std::vector<MeshVertex> vertices;
  std::vector<std::vector<int32_t>> faces;
  MeshImportResult result;
};

// Seeds the out-parameters with sentinels, so a failed import can be checked for leaving them
// untouched. On success it copies the arrays into vectors and frees them with freeMeshArrays.
Imported importFile(const std::string &path) {
  Imported out;
  // The sentinel pointers are only compared, never dereferenced.
  MeshVertex *vertices = reinterpret_cast<MeshVertex *>(0x1);
  MeshFace *faces = reinterpret_cast<MeshFace *>(0x2);
  int32_t vertexCount = -5, faceCount = -6;
  out.ok = importPlyMeshExplained(path.c_str(), &vertices, &vertexCount, &faces, &faceCount, &out.result);
  if (!out.ok) {
    EXPECT_EQ(vertices, reinterpret_cast<MeshVertex *>(0x1));
    EXPECT_EQ(faces, reinterpret_cast<MeshFace *>(0x2));
    EXPECT_EQ(vertexCount, -5);
    EXPECT_EQ(faceCount, -6);
    return out;
  }
  out.vertices.assign(vertices, vertices + vertexCount);
  for (int32_t i = 0; i < faceCount; ++i)
    out.faces.emplace_back(faces[i].indices, faces[i].indices + faces[i].count);
  // Frees with the face count the import reported, which freeMeshArrays takes alongside the face
  // array.
  freeMeshArrays(vertices, faces, faceCount);
  return out;
}

// A small closed mesh: a tetrahedron with outward faces.
const float kTetra[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const int32_t kTetraFaces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

// Copies the value's bytes in host order and reverses them when big is set. On a little-endian
// host, bin<int32_t>(3, false) is 03 00 00 00, and with big set it is 00 00 00 03.
template <typename T>
std::string bin(T value, bool big) {
  std::string out(sizeof(T), '\0');
  std::memcpy(&out[0], &value, sizeof(T));
  if (big) std::reverse(out.begin(), out.end());
  return out;
}

// The defaults describe the reference file: ascii, float coordinates, uchar counts, vertex before
// face, no extras.
struct TetraOptions {
  std::string format = "ascii";
  std::string coordType = "float";
  // Only "int" changes the binary count width. Any other value writes the count as the single byte
  // 3.
  std::string countType = "uchar";
  bool faceFirst = false;
  bool ownNormals = false;
  std::string before;  // an extra element declared first: its header lines
  // The extra element's records, written before the mesh bodies. They must match the chosen
  // encoding.
  std::string beforeBody;
  // Adds one "edge" record holding 7 after both mesh elements.
  bool trailingElement = false;
};

std::string tetra(const TetraOptions &o) {
  // Any format other than these two is written as little-endian binary.
  bool ascii = o.format == "ascii", big = o.format == "binary_big_endian";
  std::string vertexHeader = "element vertex 4\nproperty " + o.coordType + " x\nproperty " + o.coordType +
                             " y\nproperty " + o.coordType + " z\n";
  // The file's normals are (1,0,0). The encodings test expects arrays identical to the reference,
  // so the import's normals must not depend on them.
  if (o.ownNormals) vertexHeader += "property float nx\nproperty float ny\nproperty float nz\n";
  std::string faceHeader = "element face 4\nproperty list " + o.countType + " int vertex_indices\n";
  std::string vertexBody, faceBody;
  for (const auto &p : kTetra) {
    if (ascii) {
      char line[128];
      // %g prints these coordinates exactly, so the ascii file matches the binary ones bit for bit
      // after parsing.
      std::snprintf(line, sizeof line, "%g %g %g%s\n", static_cast<double>(p[0]), static_cast<double>(p[1]),
                    static_cast<double>(p[2]), o.ownNormals ? " 1 0 0" : "");
      vertexBody += line;
    } else {
      // "double" writes 8 bytes per coordinate; any other coordType is written as a 4-byte float.
      for (float c : p) vertexBody += o.coordType == "double" ? bin<double>(c, big) : bin<float>(c, big);
      if (o.ownNormals) vertexBody += bin(1.0f, big) + bin(0.0f, big) + bin(0.0f, big);
    }
  }
  for (const auto &f : kTetraFaces) {
    if (ascii) {
      faceBody +=
          "3 " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + "\n";
    } else {
      faceBody += o.countType == "int" ? bin<int32_t>(3, big) : std::string(1, '\x03');
      for (int32_t i : f) faceBody += bin(i, big);
    }
  }
  // The magic line and format come first, then a comment the reader must skip, then any extra
  // element's declaration.
  std::string header = "ply\nformat " + o.format + " 1.0\ncomment tetrahedron\n" + o.before;
  std::string body = o.beforeBody;
  // Header and body are swapped together, since records must follow the order the elements are
  // declared in.
  if (o.faceFirst) {
    header += faceHeader + vertexHeader;
    body += faceBody + vertexBody;
  } else {
    header += vertexHeader + faceHeader;
    body += vertexBody + faceBody;
  }
  if (o.trailingElement) {
    header += "element edge 1\nproperty int a\n";
    body += ascii ? "7\n" : bin<int32_t>(7, big);
  }
  return header + "end_header\n" + body;
}

// memcmp requires every float, normals included, to be bit-identical across encodings, not merely
// close.
void expectSameMesh(const Imported &a, const Imported &b) {
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(b.ok);
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(MeshVertex)), 0);
  EXPECT_EQ(a.faces, b.faces);
}

TEST_F(MeshImport, ReadsPositionsFacesAndNormals) {
  Imported m = importFile(write("t.ply", tetra({})));
  ASSERT_TRUE(m.ok);
  ASSERT_EQ(m.vertices.size(), 4u);
  ASSERT_EQ(m.faces.size(), 4u);
  // The fourth face is the slanted one, with indices kept in file order.
  EXPECT_EQ(m.faces[3], (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(m.vertices[3].z, 1.0f);
  // Vertex 0 sits at the corner of three axis faces: its normal points away along (-1,-1,-1).
  const float k = static_cast<float>(-1.0 / std::sqrt(3.0));
  EXPECT_NEAR(m.vertices[0].nx, k, 1e-6);
  EXPECT_NEAR(m.vertices[0].ny, k, 1e-6);
  EXPECT_NEAR(m.vertices[0].nz, k, 1e-6);
}

TEST_F(MeshImport, GivesIdenticalArraysForEveryEncodingAndLayout) {
  Imported reference = importFile(write("ref.ply", tetra({})));
  struct Case {
    const char *label;
    TetraOptions options;
  };
  std::vector<Case> cases;
  // Starts each case from the default options and applies the change, so each case differs from
  // the reference only in what it names.
  auto add = [&](const char *label, auto change) {
    TetraOptions o;
    change(o);
    cases.push_back({label, o});
  };
  add("binary little-endian", [](TetraOptions &o) { o.format = "binary_little_endian"; });
  add("binary big-endian", [](TetraOptions &o) { o.format = "binary_big_endian"; });
  add("double coordinates, binary", [](TetraOptions &o) {
    o.format = "binary_big_endian";
    o.coordType = "double";
  });
  add("double coordinates, ascii", [](TetraOptions &o) { o.coordType = "double"; });
  add("int face counts", [](TetraOptions &o) {
    o.format = "binary_little_endian";
    o.countType = "int";
  });
  add("face element first", [](TetraOptions &o) { o.faceFirst = true; });
  add("face element first, binary", [](TetraOptions &o) {
    o.faceFirst = true;
    o.format = "binary_little_endian";
  });
  add("vertex normals in the file", [](TetraOptions &o) { o.ownNormals = true; });
  add("element after both", [](TetraOptions &o) { o.trailingElement = true; });
  add("element before both, ascii", [](TetraOptions &o) {
    // Two material records: red 255 with two weights, then red 12 with an empty list. The reader
    // must skip both to reach the vertices.
    o.before = "element material 2\nproperty uchar red\nproperty list uchar float weights\n";
    o.beforeBody = "255 2 0.5 0.5\n12 0\n";
  });
  add("element before both, binary", [](TetraOptions &o) {
    o.format = "binary_big_endian";
    o.before = "element material 2\nproperty uchar red\nproperty list uchar float weights\n";
    // 0xFF is red, 0x02 the list count, then two big-endian floats; the second record is red 0x0C
    // with a count of 0.
    o.beforeBody =
        std::string("\xFF\x02", 2) + bin(0.5f, true) + bin(0.5f, true) + std::string("\x0C\x00", 2);
  });
  // Binary records without properties hold no bytes: a count of two billion of them
  // is passed at once instead of being read one empty record at a time.
  add("two billion empty records before both, binary", [](TetraOptions &o) {
    o.format = "binary_little_endian";
    o.before = "element marker 2000000000\n";
  });
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Every case overwrites the same c.ply, and each import finishes before the next write.
    expectSameMesh(reference, importFile(write("c.ply", tetra(c.options))));
  }
}

// Zero records with no body at all are a valid, empty mesh.
TEST_F(MeshImport, EmptyElementsGiveZeroCounts) {
  Imported m = importFile(write("e.ply",
                                "ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\nelement face 0\n"
                                "property list uchar int vertex_indices\nend_header\n"));
  ASSERT_TRUE(m.ok);
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_TRUE(m.faces.empty());
}

TEST_F(MeshImport, MissingVertexFieldsAreZero) {
  // The missing z is reported on stderr as a warning, and the import still succeeds.
  testing::internal::CaptureStderr();
  Imported m =
      importFile(write("noz.ply",
                       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                       "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                       "0 0\n1 0\n0 1\n3 0 1 2\n"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning:  Can't find property 'z' in element 'vertex'\n");
  ASSERT_TRUE(m.ok);
  for (const MeshVertex &v : m.vertices) EXPECT_EQ(v.z, 0.0f);
  // With z all zero, the triangle (0,0),(1,0),(0,1) winds counter-clockwise, so its normal is +z.
  EXPECT_EQ(m.vertices[0].nz, 1.0f);
}

TEST_F(MeshImport, RefusesFilesItCannotDrawAndHandsOutNothing) {
  const std::string head = "ply\nformat ascii 1.0\n";
  const std::string vertex3 = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
  // Int counts let a file state counts above 255 or below zero, which a uchar could not.
  const std::string faceDecl = "element face 1\nproperty list int int vertex_indices\n";
  const std::string vertices = "0 0 0\n1 0 0\n0 1 0\n";
  // 256 indices cycling through 0, 1 and 2, all in range, so only the count can cause the refusal.
  std::string bigFace = "256";
  for (int i = 0; i < 256; ++i) bigFace += " " + std::to_string(i % 3);
  struct Case {
    const char *label;
    std::string file;
    MeshImportFault fault;
    const char *explanation;
  };
  const Case cases[] = {
      {"missing file", "", MeshImportFault::CannotOpen, "the file cannot be opened"},
      {"rejected header", "plx\n", MeshImportFault::HeaderRejected,
       "the header is not one the PLY reader accepts"},
      {"no vertex element", head + faceDecl + "end_header\n3 0 1 2\n", MeshImportFault::NoVertexElement,
       "there is no \"vertex\" element"},
      {"no face element", head + vertex3 + "end_header\n" + vertices, MeshImportFault::NoFaceElement,
       "there is no \"face\" element"},
      {"too many vertices", head + "element vertex 65537\nproperty float x\n" + faceDecl + "end_header\n",
       MeshImportFault::TooManyVertices, "65537 vertices, more than the 65536 that 16-bit indices reach"},
      {"negative vertex count", head + "element vertex -1\nproperty float x\n" + faceDecl + "end_header\n",
       MeshImportFault::NegativeCount, "element \"vertex\" has a negative count, -1"},
      {"negative face count",
       head + vertex3 + "element face -3\nproperty list int int vertex_indices\nend_header\n",
       MeshImportFault::NegativeCount, "element \"face\" has a negative count, -3"},
      {"face with two indices", head + vertex3 + faceDecl + "end_header\n" + vertices + "2 0 1\n",
       MeshImportFault::TooFewIndices, "face 0 has 2 indices, fewer than 3"},
      {"face with a negative count", head + vertex3 + faceDecl + "end_header\n" + vertices + "-3\n",
       MeshImportFault::TooFewIndices, "face 0 has -3 indices, fewer than 3"},
      {"face with 256 indices", head + vertex3 + faceDecl + "end_header\n" + vertices + bigFace + "\n",
       MeshImportFault::TooManyIndices, "face 0 has 256 indices, more than 255"},
      {"index past the vertices",
       head + vertex3 + "element face 2\nproperty list uchar int vertex_indices\nend_header\n" + vertices +
           "3 0 1 2\n3 0 1 3\n",
       MeshImportFault::IndexOutOfRange, "face 1 has index 3, outside 0..2"},
      {"negative index", head + vertex3 + faceDecl + "end_header\n" + vertices + "3 0 -1 2\n",
       MeshImportFault::IndexOutOfRange, "face 0 has index -1, outside 0..2"},
      {"missing face list",
       head + vertex3 + "element face 1\nproperty int flags\nend_header\n" + vertices + "0\n",
       MeshImportFault::NoIndexList,
       "the \"face\" element has no \"vertex_indices\" (or \"vertex_index\") list"},
      {"indices declared as a scalar",
       head + vertex3 + "element face 1\nproperty int vertex_indices\nend_header\n" + vertices + "7\n",
       MeshImportFault::WrongPropertyKind,
       "property \"vertex_indices\" of element \"face\" is a scalar, not a list of indices"},
      {"a coordinate declared as a list",
       head + "element vertex 3\nproperty float x\nproperty list uchar float y\nproperty float z\n" +
           faceDecl + "end_header\n0 1 0 0\n1 1 0 0\n0 1 1 0\n3 0 1 2\n",
       MeshImportFault::WrongPropertyKind,
       "property \"y\" of element \"vertex\" is a list, not a scalar coordinate"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // An empty file string means a path in the directory that is never written.
    std::string path = c.file.empty() ? (dir / "absent.ply").string() : write("f.ply", c.file);
    // Captures and discards the reader's stderr, so expected warnings do not clutter the test log.
    testing::internal::CaptureStderr();
    Imported m = importFile(path);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.result.fault, c.fault);
    EXPECT_EQ(describeMeshImportFault(m.result), c.explanation);
    MeshVertex *v = nullptr;
    MeshFace *f = nullptr;
    int32_t nv = 0, nf = 0;
    testing::internal::CaptureStderr();
    // The plain importPlyMesh refuses the same files.
    EXPECT_FALSE(importPlyMesh(path.c_str(), &v, &nv, &f, &nf));
    testing::internal::GetCapturedStderr();
  }
}

TEST_F(MeshImport, ExplainsAnIndexOutsideALargeMeshInOneLine) {
  MeshImportResult r;
  r.fault = MeshImportFault::IndexOutOfRange;
  r.face = 12;
  r.value = 70000;
  // The range shown ends at the count minus one: 35947 vertices give 0..35946.
  r.vertexCount = 35947;
  EXPECT_EQ(describeMeshImportFault(r), "face 12 has index 70000, outside 0..35946");
}

// 65536 is exactly the 16-bit limit, and 65535 is the largest index it allows.
TEST_F(MeshImport, AcceptsTheLargestIndexOfAFullSizeMesh) {
  std::string file =
      "ply\nformat binary_little_endian 1.0\nelement vertex 65536\nproperty float x\n"
      "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  for (int i = 0; i < 65536; ++i) file += bin(static_cast<float>(i), false);
  // The char-plus-string operator makes the one-byte count 3 the first byte of the face record.
  file += '\x03' + bin<int32_t>(0, false) + bin<int32_t>(1, false) + bin<int32_t>(65535, false);
  testing::internal::CaptureStderr();  // y and z are missing
  Imported m = importFile(write("full.ply", file));
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.vertices.size(), 65536u);
  EXPECT_EQ(m.faces[0][2], 65535);
}

// Files of several common tools name the index list "vertex_index"; it is taken
// when "vertex_indices" is absent, and "vertex_indices" wins when both exist.
TEST_F(MeshImport, TakesTheIndicesFromVertexIndexWhenVertexIndicesIsAbsent) {
  const std::string head =
      "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
      "property float z\nelement face 1\n";
  const std::string vertices = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n";
  Imported other = importFile(write(
      "other.ply", head + "property list uchar int vertex_index\nend_header\n" + vertices + "3 0 1 2\n"));
  ASSERT_TRUE(other.ok);
  EXPECT_EQ(other.faces, (std::vector<std::vector<int32_t>>{{0, 1, 2}}));
  EXPECT_EQ(other.result.indexProperty, "vertex_index");
  // The triangle lies in the xy plane and winds counter-clockwise, so its normal is +z.
  EXPECT_EQ(other.vertices[0].nz, 1.0f);

  // The record holds vertex_index's list (0 1 2) first, then vertex_indices' (1 3 2). The result
  // {1,3,2} shows vertex_indices wins even when it is declared second.
  Imported both = importFile(write("both.ply", head +
                                                   "property list uchar int vertex_index\n"
                                                   "property list uchar int vertex_indices\nend_header\n" +
                                                   vertices + "3 0 1 2 3 1 3 2\n"));
  ASSERT_TRUE(both.ok);
  EXPECT_EQ(both.faces, (std::vector<std::vector<int32_t>>{{1, 3, 2}}));
  EXPECT_EQ(both.result.indexProperty, "vertex_indices");
}

TEST_F(MeshImport, SaysADirectoryCannotBeOpenedBecauseItIsOne) {
  fs::create_directories(dir / "folder.ply");
  Imported m = importFile((dir / "folder.ply").string());
  EXPECT_FALSE(m.ok);
  EXPECT_EQ(m.result.fault, MeshImportFault::IsDirectory);
  EXPECT_EQ(describeMeshImportFault(m.result), "the file cannot be opened: it is a directory");
  // openMeshFile itself gives null for the directory.
  EXPECT_EQ(openMeshFile((dir / "folder.ply").string().c_str()), nullptr);
}

// What tryImportPlyMesh gives for a file: true, or false with the reason.
struct Tried {
  bool ok = false;
  std::string reason;
  // What the call wrote to stderr, captured so tests can check nothing was printed in place of
  // being reported.
  std::string printed;
  int32_t vertexCount = 0;
  int32_t faceCount = 0;
};

// Takes the same sentinel approach as importFile. The default limit is the catalogue's
// kMaxMeshVertices.
Tried tryFile(const std::string &path, int32_t maxVertices = kMaxMeshVertices) {
  Tried out;
  MeshVertex *vertices = reinterpret_cast<MeshVertex *>(0x1);
  MeshFace *faces = reinterpret_cast<MeshFace *>(0x2);
  int32_t vertexCount = -5, faceCount = -6;
  testing::internal::CaptureStderr();
  out.ok =
      tryImportPlyMesh(path.c_str(), &vertices, &vertexCount, &faces, &faceCount, &out.reason, maxVertices);
  out.printed = testing::internal::GetCapturedStderr();
  if (!out.ok) {
    EXPECT_EQ(vertices, reinterpret_cast<MeshVertex *>(0x1));
    EXPECT_EQ(faces, reinterpret_cast<MeshFace *>(0x2));
    EXPECT_EQ(vertexCount, -5);
    EXPECT_EQ(faceCount, -6);
    return out;
  }
  out.vertexCount = vertexCount;
  out.faceCount = faceCount;
  freeMeshArrays(vertices, faces, faceCount);
  return out;
}

// A file the user opens must never end the program: a damaged body fails the
// import with the reader's message, everything it had read released (the
// sanitizer builds check that nothing leaks), and the process goes on.
TEST_F(MeshImport, TryImportReportsEveryFailureWithTheLinePlyinfoGivesAndGoesOn) {
  const std::string vertex3 = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
  const std::string face2 = "element face 2\nproperty list uchar int vertex_indices\n";
  const std::string le = "ply\nformat binary_little_endian 1.0\n";
  std::string leVertices;
  for (float c : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) leVertices += bin(c, false);
  // One byte of count plus three 4-byte indices makes 13 bytes per face. The first 7 bytes cut the
  // second face inside its second index.
  std::string leFace = '\x03' + bin<int32_t>(0, false) + bin<int32_t>(1, false) + bin<int32_t>(2, false);
  struct Case {
    const char *label;
    std::string file;
    const char *reason;
  };
  const Case cases[] = {
      {"ascii body ends early",
       "ply\nformat ascii 1.0\n" + vertex3 + face2 + "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       "the file ends inside its faces, after face 1 of 2"},
      {"binary body ends inside the second face",
       le + vertex3 + face2 + "end_header\n" + leVertices + leFace + leFace.substr(0, 7),
       "the file ends inside its faces, after face 1 of 2"},
      {"a vertex count the file does not hold",
       le +
           "element vertex 2000000000\nproperty float x\nproperty float y\n"
           "property float z\n" +
           face2 + "end_header\n" + leVertices,
       "the file ends inside its vertices, after vertex 3 of 2000000000"},
      {"an element before the mesh ends early",
       "ply\nformat ascii 1.0\nelement note 2\nproperty int n\n" + vertex3 + face2 + "end_header\n7\n",
       "the file ends inside element \"note\", after record 1 of 2"},
      {"a property of an unknown type",
       "ply\nformat ascii 1.0\n" + vertex3 + "property float32 q\n" + face2 + "end_header\n0 0 0 1\n",
       "get_ascii_item: bad type = 0 (reading vertex 0)"},
      {"a NUL byte in an ascii body",
       "ply\nformat ascii 1.0\n" + vertex3 + face2 + "end_header\n0 0 0\n1 0 0\n0 1 0\n" +
           std::string("3 0\0 1 2\n", 10) + "3 0 1 2\n",
       "ply_get_element: a NUL byte in a record line of the ascii body (reading face 0)"},
      {"rejected header", "ply\nformat ascii\nend_header\n", "the header is not one the PLY reader accepts"},
      {"a face the device cannot draw",
       "ply\nformat ascii 1.0\n" + vertex3 + face2 + "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 0 1 9\n",
       "face 1 has index 9, outside 0..2"},
      {"no file", "", "the file cannot be opened"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = c.file.empty() ? (dir / "absent.ply").string() : write("t.ply", c.file);
    // Only the two-billion-vertex file gets INT32_MAX, so the vertex limit does not refuse it
    // before the reader runs out of data after vertex 3.
    Tried t = tryFile(path, c.file.find("2000000000") != std::string::npos ? INT32_MAX : kMaxMeshVertices);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.reason, c.reason);
    // Each failure must reach the caller as the reason string, with no PLY ERROR line on stderr.
    EXPECT_EQ(t.printed.find("PLY ERROR"), std::string::npos) << "reported, not printed: " << t.printed;
  }
  Tried good = tryFile(write("good.ply", tetra({})));
  EXPECT_TRUE(good.ok) << good.reason;
  EXPECT_EQ(good.faceCount, 4);
}

// The catalogue keeps its 16-bit limit; a caller that draws with 32-bit indices
// raises it.
TEST_F(MeshImport, TakesMoreVerticesOnlyWhenTheCallerRaisesTheLimit) {
  const int32_t n = 70000;
  std::string file = "ply\nformat binary_big_endian 1.0\nelement vertex " + std::to_string(n) +
                     "\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
                     "property list uchar int vertex_indices\nend_header\n";
  for (int32_t i = 0; i < n; ++i)
    file += bin(static_cast<float>(i), true) + bin(static_cast<float>(i % 7), true) + bin(0.0f, true);
  // The face uses indices 0, 69999 and 35000, all above the 16-bit range except 0.
  file += '\x03' + bin<int32_t>(0, true) + bin<int32_t>(n - 1, true) + bin<int32_t>(n / 2, true);
  std::string path = write("large.ply", file);

  // importFile applies the catalogue limit of 65536.
  Imported catalogue = importFile(path);
  EXPECT_FALSE(catalogue.ok);
  EXPECT_EQ(describeMeshImportFault(catalogue.result),
            "70000 vertices, more than the 65536 that 16-bit indices reach");
  // With an explicit limit, the reason names that limit rather than the 16-bit one.
  Tried limited = tryFile(path, 69999);
  EXPECT_EQ(limited.reason, "70000 vertices, more than the 69999 taken here");

  MeshVertex *v = nullptr;
  MeshFace *f = nullptr;
  int32_t nv = 0, nf = 0;
  std::string reason;
  ASSERT_TRUE(tryImportPlyMesh(path.c_str(), &v, &nv, &f, &nf, &reason, INT32_MAX)) << reason;
  EXPECT_EQ(nv, n);
  EXPECT_EQ(v[n - 1].x, static_cast<float>(n - 1));
  // 69999 = 7 x 9999 + 6, so the last vertex's y is 6.
  EXPECT_EQ(v[n - 1].y, static_cast<float>((n - 1) % 7));
  ASSERT_EQ(nf, 1);
  EXPECT_EQ(f[0].indices[1], n - 1);
  freeMeshArrays(v, f, nf);
}

TEST_F(MeshImport, OpensProgramPathsWithBackslashes) {
  fs::create_directories(dir / "data");
  write("data/t.ply", tetra({}));
  // The separators after dir are backslashes, and the test expects both openMeshFile and the
  // import to find the file through them.
  std::string programPath = dir.string() + "\\data\\t.ply";
  FILE *f = openMeshFile(programPath.c_str());
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(importFile(programPath).ok);
}

// A file the user hands over is refused, with its reason, for what the catalogue
// does not check: numbers are told as the file holds them (or as beyond the
// range they were read into), and a mesh that cannot be drawn or fitted to the
// view says why.
TEST_F(MeshImport, RefusesAUsersFileWithTheNumbersItHolds) {
  const std::string xyz = "property float x\nproperty float y\nproperty float z\n";
  const std::string ascii = "ply\nformat ascii 1.0\n";
  const std::string le = "ply\nformat binary_little_endian 1.0\n";
  const std::string vertices3 = "element vertex 3\n" + xyz;
  std::string leVertices;
  for (float c : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) leVertices += bin(c, false);
  // Builds an ascii file with three vertices and one face, from the given list declaration and
  // face line.
  auto asciiFace = [&](const std::string &list, const std::string &face) {
    return ascii + vertices3 + "element face 1\n" + list + "end_header\n0 0 0\n1 0 0\n0 1 0\n" + face;
  };
  struct Case {
    const char *label;
    std::string file;
    const char *reason;
  };
  const Case cases[] = {
      {"an ascii index past the 32-bit range", asciiFace("property list uchar int vertex_indices\n", "3 0 1 2147483648\n"),
       "face 0 has index 2147483647 or more, outside 0..2"},
      {"an ascii index below it", asciiFace("property list uchar int vertex_indices\n", "3 0 1 -9999999999\n"),
       "face 0 has index -2147483648 or less, outside 0..2"},
      {"a binary uint index of 2^31",
       le + vertices3 + "element face 1\nproperty list uchar uint vertex_indices\nend_header\n" + leVertices + "\x03" +
           bin<uint32_t>(0, false) + bin<uint32_t>(1, false) + bin<uint32_t>(2147483648u, false),
       "face 0 has index 2147483648, outside 0..2"},
      {"a uint count of 4,000,000,000",
       le + vertices3 + "element face 1\nproperty list uint int vertex_indices\nend_header\n" + leVertices +
           bin<uint32_t>(4000000000u, false),
       "face 0 has 4000000000 indices, more than 255"},
      {"a NaN index in a double list", asciiFace("property list uchar double vertex_indices\n", "3 0 1 nan\n"),
       "face 0 has index nan, outside 0..2"},
      {"a vertex count of 4,294,967,299", ascii + "element vertex 4294967299\n" + xyz + "element face 0\n" +
           "property list uchar int vertex_indices\nend_header\n",
       "2147483647 or more vertices, more than the 16777216 taken here"},
      {"a vertex count of 2^63", ascii + "element vertex 9223372036854775808\n" + xyz + "element face 0\n" +
           "property list uchar int vertex_indices\nend_header\n",
       "2147483647 or more vertices, more than the 16777216 taken here"},
      {"coordinates whose fit overflows",
       ascii + vertices3 + "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
           "-3e38 0 0\n3e38 0 0\n0 1 0\n3 0 1 2\n",
       "the coordinates span more than single precision holds, so the mesh cannot be fitted to the view"},
      {"a vertex element without z",
       ascii + "element vertex 3\nproperty float x\nproperty float y\nelement face 1\n"
           "property list uchar int vertex_indices\nend_header\n0 0\n1 0\n0 1\n3 0 1 2\n",
       "the \"vertex\" element has no \"z\" coordinate"},
      {"a header that does not end", ascii + "comment " + std::string(kUserLineLimit, 'c') + "\n" + vertices3,
       "ply_open_header: the header has not ended within its first 1048576 bytes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Every case is read with kCommonDeviceVertices, the limit the vertex-count reasons print as
    // 16777216.
    Tried t = tryFile(write("user.ply", c.file), kCommonDeviceVertices);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.reason, c.reason);
  }
  // The catalogue keeps its rules: a missing coordinate is a warning, and a line of
  // any length is read.
  testing::internal::CaptureStderr();
  // The same long comment and missing z that a user's file is refused for pass when read as a
  // catalogue file.
  Imported noZ = importFile(write("noz.ply", ascii + "comment " + std::string(kUserLineLimit, 'c') + "\n" +
                                                 "element vertex 3\nproperty float x\nproperty float y\n"
                                                 "element face 1\nproperty list uchar int vertex_indices\n"
                                                 "end_header\n0 0\n1 0\n0 1\n3 0 1 2\n"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Can't find property 'z'"), std::string::npos);
  EXPECT_TRUE(noZ.ok);
  // A double list's whole numbers are indices as any other.
  Tried doubles = tryFile(write("d.ply", asciiFace("property list uchar double vertex_indices\n", "3 0 1 2.5\n")));
  // A face whose double list holds 2.5 is accepted as well.
  EXPECT_TRUE(doubles.ok) << doubles.reason;
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// The bytes a process holds on its heap, by glibc's own count (AddressSanitizer
// keeps a heap of its own, which glibc does not count).
size_t heapInUse() {
  // uordblks counts bytes in use in arena chunks, and hblkhd counts bytes in mmapped blocks.
  // Together they are the heap in use.
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// What the reader and the import took for a refused file is given back, also
// for a file whose header or record line runs long.
TEST_F(MeshImport, GivesBackWhatARefusedFileTook) {
  const std::string xyz = "property float x\nproperty float y\nproperty float z\n";
  // The three files refuse for different reasons: a half-limit comment before a header with no
  // face element, a header longer than twice the limit that never ends, and a half-limit record
  // line followed by an out-of-range index.
  const std::string files[] = {
      "ply\nformat ascii 1.0\ncomment " + std::string(kUserLineLimit / 2, 'c') + "\nelement vertex 3\n" + xyz +
          "end_header\n0 0 0\n1 0 0\n0 1 0\n",
      "ply\nformat ascii 1.0\ncomment " + std::string(kUserLineLimit * 2, 'c') + "\n",
      "ply\nformat ascii 1.0\nelement vertex 3\n" + xyz + "element face 1\n"
          "property list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0 " +
          std::string(kUserLineLimit / 2, '7') + "\n3 0 1 9\n",
  };
  // One import beforehand, so state the reader keeps once made is not counted against the first
  // refused file.
  tryFile(write("warm.ply", tetra({})));  // the reader's lasting state, made once
  for (const std::string &file : files) {
    const std::string path = write("big.ply", file);
    const size_t before = heapInUse();
    Tried t = tryFile(path);
    EXPECT_FALSE(t.ok);
    // 64 KiB of slack allows small lasting allocations, while a kept buffer for the half-limit
    // lines these files hold would exceed it.
    EXPECT_LT(heapInUse(), before + 65536) << t.reason;
  }
}
#endif

}  // namespace
