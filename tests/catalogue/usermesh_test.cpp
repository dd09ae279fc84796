// Opening a user's mesh against the recording device: fitted to the view, every
// polygon drawn whole, 16- or 32-bit indices as the vertex count and the device's
// caps decide, and files that cannot be used refused with plyinfo's reason while
// the mesh opened before stays.
#include "catalogue/usermesh.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "mesh/meshimport.h"
#include "recording_device.h"
#include "render/meshbuffers.h"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// The test's paths are ASCII: their Windows names are the same characters.
std::wstring wide(const std::string &path) { return std::wstring(path.begin(), path.end()); }

// The counts must match the number of vertex and face lines the caller passes in.
std::string asciiMesh(const std::string &vertices, int vertexCount, const std::string &faces, int faceCount) {
  return "ply\nformat ascii 1.0\nelement vertex " + std::to_string(vertexCount) +
         "\nproperty float x\nproperty float y\nproperty float z\nelement face " + std::to_string(faceCount) +
         "\nproperty list uchar int vertex_indices\nend_header\n" + vertices + faces;
}

// A pentagon (one five-index face) and a triangle, in the plane z = 0.
std::string pentagonAndTriangle() {
  // The pentagon uses indices 0 to 4; the triangle (1, 5, 2) reaches the sixth vertex.
  return asciiMesh("0 0 0\n2 0 0\n3 1 0\n1 2 0\n-1 1 0\n4 4 0\n", 6, "5 0 1 2 3 4\n3 1 5 2\n", 2);
}

// A binary mesh of `count` vertices on a grid and one triangle (0, count - 2, count - 1).
std::string gridMesh(int count) {
  // The face uses 0 and the two highest indices, so a case fails if the top of the index range is
  // cut off. Coordinates are i % 256, i / 256 and i % 3.
  std::string text = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(count) +
                     "\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
                     "property list uchar int vertex_indices\nend_header\n";
  for (int i = 0; i < count; ++i) {
    const float xyz[3] = {static_cast<float>(i % 256), static_cast<float>(i / 256),
                          static_cast<float>(i % 3)};
    text.append(reinterpret_cast<const char *>(xyz), sizeof xyz);
  }
  const int32_t face[3] = {0, count - 2, count - 1};
  text.push_back(3);
  text.append(reinterpret_cast<const char *>(face), sizeof face);
  return text;
}

class UserMeshTest : public ::testing::Test {
 protected:
  // The folder name joins gtest's random seed and the test's name, and any folder left from an
  // earlier run is removed. Placeholder meshes with null buffers fill every slot before
  // openedMeshSlot. currentMesh starts at 2, so a test can see whether an open changed the
  // selection.
  void SetUp() override {
    directory_ = fs::temp_directory_path() /
                 ("glintwork-usermesh-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    renderer_.device = &device_;
    // The eight catalogue meshes come first; their buffers play no part here.
    for (int i = 0; i < openedMeshSlot; ++i)
      renderer_.meshes.push_back(new MeshBuffers{nullptr, nullptr, 3, 1});
    renderer_.currentMesh = 2;
  }
  // Every MeshBuffers, the placeholders included, is owned and deleted here.
  void TearDown() override {
    for (MeshBuffers *mesh : renderer_.meshes) delete mesh;
    fs::remove_all(directory_);
  }

  std::string write(const std::string &name, const std::string &text) {
    const std::string path = (directory_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Copies the recorded bytes into whole MeshVertex values; bytes left over after the last whole
  // vertex are dropped.
  const std::vector<MeshVertex> vertexBuffer(size_t index) const {
    const std::vector<uint8_t> &bytes = device_.vertexBuffers[index]->bytes;
    std::vector<MeshVertex> vertices(bytes.size() / sizeof(MeshVertex));
    std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(MeshVertex));
    return vertices;
  }

  CallLog log_;
  RecordingDevice device_{&log_};
  Renderer renderer_ = {};
  fs::path directory_;
};

// Trace for "x largest": the sides are 4, 2 and 1, so the scale is 0.2 / 4 = 0.05 and the centre
// (3, 3, 3.5) goes to (0, 0.1, 0). That gives x ±2 × 0.05 = ±0.1, y 0.1 ± 0.05 and z ±0.5 × 0.05 =
// ±0.025.
TEST_F(UserMeshTest, FitsTheBoundingBoxAroundTheViewCentreWithItsLargestSide0_2) {
  struct Case {
    const char *label;
    std::string vertices;
    float low[3], high[3];
  };
  // Largest side along each axis in turn; the centre goes to (0, 0.1, 0).
  const Case cases[] = {
      {"x largest", "1 2 3\n5 2 3\n1 4 4\n5 4 4\n", {-0.1f, 0.05f, -0.025f}, {0.1f, 0.15f, 0.025f}},
      {"y largest", "0 -10 0\n1 10 0\n0 10 2\n1 -10 2\n", {-0.005f, 0.0f, -0.01f}, {0.005f, 0.2f, 0.01f}},
      {"z largest, small",
       "0 0 0.001\n0.0005 0 0.003\n0 0.001 0.005\n0 0 0.005\n",
       {-0.0125f, 0.075f, -0.1f},
       {0.0125f, 0.125f, 0.1f}},
  };
  // Each case rewrites the same file, and the most recently created vertex buffer is the one
  // checked.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = write("box.ply", asciiMesh(c.vertices, 4, "3 0 1 2\n3 1 3 2\n", 2));
    std::string reason;
    ASSERT_TRUE(openUserMesh(renderer_, wide(path).c_str(), &reason)) << reason;
    const std::vector<MeshVertex> fitted = vertexBuffer(device_.vertexBuffers.size() - 1);
    ASSERT_EQ(fitted.size(), 4u);
    // The bounds start far outside any fitted value, so the first vertex sets both the low and the
    // high bounds.
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (const MeshVertex &v : fitted) {
      const float p[3] = {v.x, v.y, v.z};
      for (int axis = 0; axis < 3; ++axis)
        low[axis] = std::min(low[axis], p[axis]), high[axis] = std::max(high[axis], p[axis]);
    }
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(low[axis], c.low[axis], 1e-6f) << "axis " << axis;
      EXPECT_NEAR(high[axis], c.high[axis], 1e-6f) << "axis " << axis;
    }
    // The normals are the import's: a uniform scale and a move leave them as they were.
    MeshVertex *vertices = nullptr;
    MeshFace *faces = nullptr;
    int32_t vertexCount = 0, faceCount = 0;
    // The file is imported again only to get the import's normals for comparison.
    ASSERT_TRUE(importPlyMesh(path.c_str(), &vertices, &vertexCount, &faces, &faceCount));
    for (int32_t v = 0; v < vertexCount; ++v) {
      EXPECT_NEAR(fitted[v].nx, vertices[v].nx, 1e-6f);
      EXPECT_NEAR(fitted[v].ny, vertices[v].ny, 1e-6f);
      EXPECT_NEAR(fitted[v].nz, vertices[v].nz, 1e-6f);
    }
    freeMeshArrays(vertices, faces, faceCount);
  }
}

// A five-index face becomes the fan (0,1,2), (0,2,3), (0,3,4), plus the triangle, giving 4
// triangles. That is 144 = 6 × 24 vertex bytes and 24 = 12 indices × 2 bytes. The caps are read
// before anything is created.
TEST_F(UserMeshTest, DrawsEveryPolygonWholeAsAFanAndSelectsTheMesh) {
  const std::string path = write("pentagon.ply", pentagonAndTriangle());
  std::string reason;
  ASSERT_TRUE(openUserMesh(renderer_, wide(path).c_str(), &reason)) << reason;
  // The opened mesh takes the slot right after the placeholders, and it becomes the selected mesh.
  ASSERT_EQ(renderer_.meshes.size(), 9u);
  EXPECT_TRUE(hasOpenedMesh(renderer_));
  EXPECT_EQ(renderer_.currentMesh, openedMeshSlot);
  const MeshBuffers &mesh = *renderer_.meshes[openedMeshSlot];
  EXPECT_EQ(mesh.vertexCount, 6);
  EXPECT_EQ(mesh.faceCount, 4) << "the number of triangles drawn: 3 for the pentagon, 1 for the triangle";
  EXPECT_EQ(log_.calls,
            (Calls{"GetDeviceCaps()",
                   "CreateVertexBuffer(144, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL, "
                   "D3DPOOL_MANAGED, null)",
                   "CreateIndexBuffer(24, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, null)",
                   "VertexBuffer.Lock(vb0, 0, 0, 0)", "VertexBuffer.Unlock(vb0)",
                   "IndexBuffer.Lock(ib0, 0, 0, 0)", "IndexBuffer.Unlock(ib0)"}));
  // Each fan triangle keeps the polygon's winding.
  EXPECT_EQ(device_.indexBuffers[0]->indices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 1, 5, 2}));
}

// The limit is MaxVertexIndex + 1 vertices. With 0xFFFF that is 65,536, so 65,537 is refused.
// 16-bit indices are used only while the highest index fits in 16 bits; otherwise 32-bit indices
// are used.
TEST_F(UserMeshTest, IndexWidthFollowsTheVertexCountAndTheDevicesMaxVertexIndex) {
  struct Case {
    const char *label;
    int vertices;
    DWORD maxVertexIndex;
    const char *format;  // null: refused
    std::string reason;
  };
  const Case cases[] = {
      {"65,536 vertices: 16-bit", 65536, 0xFFFFFF, "D3DFMT_INDEX16", ""},
      {"65,537 vertices: 32-bit", 65537, 0xFFFFFF, "D3DFMT_INDEX32", ""},
      {"65,537 vertices on a 16-bit device", 65537, 0xFFFF, nullptr,
       "65537 vertices, more than the 65536 the graphics device can index"},
      {"exactly MaxVertexIndex + 1", 70000, 69999, "D3DFMT_INDEX32", ""},
      {"one more than MaxVertexIndex + 1", 70001, 69999, nullptr,
       "70001 vertices, more than the 70000 the graphics device can index"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    CallLog log;
    // Each case gets its own device with its own caps. The fixture's device is restored after the
    // loop, because the fixture owns it beyond this test.
    RecordingDevice device(&log);
    device.maxVertexIndex = c.maxVertexIndex;
    renderer_.device = &device;
    const std::string path = write("grid.ply", gridMesh(c.vertices));
    std::string reason;
    const bool opened = openUserMesh(renderer_, wide(path).c_str(), &reason);
    if (c.format == nullptr) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(reason, c.reason);
      EXPECT_TRUE(device.indexBuffers.empty());
      continue;
    }
    ASSERT_TRUE(opened) << reason;
    ASSERT_EQ(device.indexBuffers.size(), 1u);
    // Three indices take 6 bytes at 16 bits and 12 bytes at 32 bits.
    EXPECT_EQ(log.startingWith("CreateIndexBuffer"),
              (Calls{std::string(c.format == std::string("D3DFMT_INDEX16") ? "CreateIndexBuffer(6, "
                                                                           : "CreateIndexBuffer(12, ") +
                     "D3DUSAGE_WRITEONLY, " + c.format + ", D3DPOOL_MANAGED, null)"}));
    const uint32_t last = static_cast<uint32_t>(c.vertices - 1);
    if (std::string(c.format) == "D3DFMT_INDEX16") {
      EXPECT_EQ(device.indexBuffers[0]->indices(),
                (std::vector<uint16_t>{0, static_cast<uint16_t>(last - 1), static_cast<uint16_t>(last)}));
    } else {
      EXPECT_EQ(device.indexBuffers[0]->indices32(), (std::vector<uint32_t>{0, last - 1, last}));
    }
    // The buffers belong to this case's device, which goes now.
    delete renderer_.meshes.back();
    renderer_.meshes.pop_back();
  }
  renderer_.device = &device_;
}

// The pentagon and triangle make 4 triangles. With a limit of 3 the file is refused after only the
// caps query, before any buffer is made.
TEST_F(UserMeshTest, MoreTrianglesThanTheDeviceDrawsAtOnceAreRefused) {
  device_.maxPrimitiveCount = 3;
  const std::string path = write("pentagon.ply", pentagonAndTriangle());
  std::string reason;
  EXPECT_FALSE(openUserMesh(renderer_, wide(path).c_str(), &reason));
  EXPECT_EQ(reason, "4 triangles, more than the 3 the graphics device draws at once");
  EXPECT_EQ(log_.calls, (Calls{"GetDeviceCaps()"}));
}

// currentMesh is moved to 3 so that each refusal can be checked to leave both the opened slot and
// the selection unchanged.
TEST_F(UserMeshTest, AFileThatCannotBeUsedKeepsTheMeshItHadWithPlyinfosReason) {
  const std::string good = write("good.ply", pentagonAndTriangle());
  std::string reason;
  ASSERT_TRUE(openUserMesh(renderer_, wide(good).c_str(), &reason)) << reason;
  MeshBuffers *opened = renderer_.meshes[openedMeshSlot];
  renderer_.currentMesh = 3;  // the user went back to the catalogue

  struct Case {
    const char *label;
    std::string name, text;
    const char *fragment;  // part of the reason that shows it is this file's
  };
  const std::string header =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
      "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
  // The "missing" case uses a path that is never written. An empty fragment is found in any
  // reason, so for the damaged body only the checks that the reason is non-empty and on one line
  // apply.
  const Case cases[] = {
      {"not PLY", "photo.ply", "\x89PNG\r\n\x1a\n", "the header is not one the PLY reader accepts"},
      {"missing", "", "", "the file cannot be opened"},
      {"refused by the import", "range.ply", header + "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n", "face 0 has index 7"},
      {"damaged body", "short.ply", header + "0 0 0\n1 0 0\n", ""},
      {"non-finite coordinate", "nan.ply", header + "0 0 0\nnan 0 0\n0 1 0\n3 0 1 2\n",
       "vertex 1 has a coordinate that is not a finite number"},
      {"no faces", "empty.ply", asciiMesh("0 0 0\n", 1, "", 0), "the mesh has no faces to draw"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = c.name.empty() ? (directory_ / "missing.ply").string() : write(c.name, c.text);
    const size_t buffersBefore = device_.vertexBuffers.size();
    reason.clear();
    EXPECT_FALSE(openUserMesh(renderer_, wide(path).c_str(), &reason));
    EXPECT_NE(reason, "");
    EXPECT_NE(reason.find(c.fragment), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << "one line";
    // The import's refusals read as plyinfo gives them.
    MeshVertex *vertices = nullptr;
    MeshFace *faces = nullptr;
    int32_t vertexCount = 0, faceCount = 0;
    std::string plyinfoReason;
    // The reasons are compared only where the import itself refuses the file. Files the import
    // accepts but the open refuses, such as one with no faces, are freed without a comparison.
    if (!tryImportPlyMesh(path.c_str(), &vertices, &vertexCount, &faces, &faceCount, &plyinfoReason)) {
      EXPECT_EQ(reason, plyinfoReason);
    } else {
      freeMeshArrays(vertices, faces, faceCount);
    }
    EXPECT_EQ(device_.vertexBuffers.size(), buffersBefore) << "nothing made on the device";
    EXPECT_EQ(renderer_.meshes.size(), 9u);
    EXPECT_EQ(renderer_.meshes[openedMeshSlot], opened);
    EXPECT_EQ(renderer_.currentMesh, 3);
  }
}

// Only a regular file is read: a FIFO (which nothing writes), a device that never
// ends and a folder are each refused with what they are, before any read.
TEST_F(UserMeshTest, WhatIsNotARegularFileIsRefusedBeforeAnyRead) {
  // Each kind of entry is named in its reason: a pipe, a device (reached through the symlink to
  // /dev/zero) and a directory.
  ASSERT_EQ(mkfifo((directory_ / "fifo.ply").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", directory_ / "zero.ply");
  fs::create_directory(directory_ / "folder.ply");
  const std::pair<const char *, const char *> cases[] = {
      {"fifo.ply", "the file is not a regular file: it is a pipe"},
      {"zero.ply", "the file is not a regular file: it is a device"},
      {"folder.ply", "the file is not a regular file: it is a directory"},
  };
  for (const auto &[name, reason] : cases) {
    SCOPED_TRACE(name);
    std::string said;
    EXPECT_FALSE(openUserMesh(renderer_, wide((directory_ / name).string()).c_str(), &said));
    EXPECT_EQ(said, reason);
    EXPECT_FALSE(hasOpenedMesh(renderer_));
  }
  EXPECT_TRUE(device_.vertexBuffers.empty()) << "nothing made on the device";
}

// Names Windows cannot say in its ANSI code page, and a '\\' inside a host name:
// the Windows path the layer gives them (U+DC00 + byte) opens the very file.
TEST_F(UserMeshTest, EveryNameTheFileSystemHoldsOpens) {
  // On the host, '\\' is an ordinary character in a file name. The bytes 0xE9 and 0xE0 are written
  // raw, as they stand.
  write("a\\b.ply", pentagonAndTriangle());
  write("d\xE9j\xE0.ply", asciiMesh("0 0 0\n1 0 0\n0 1 0\n", 3, "3 0 1 2\n", 1));
  const std::wstring folder = wide(directory_.string());
  struct Case {
    std::wstring name;
    int32_t vertices;
  };
  // The literal is split after \xDC5C because 'b' is a hex digit and would otherwise become part
  // of the escape. Each raw byte is given as U+DC00 plus that byte.
  const Case cases[] = {{folder + L"/a\xDC5C"
                                  L"b.ply",
                         6},
                        {folder + L"/d\xDCE9j\xDCE0.ply", 3}};
  for (const Case &c : cases) {
    std::string reason;
    ASSERT_TRUE(openUserMesh(renderer_, c.name.c_str(), &reason)) << reason;
    EXPECT_EQ(renderer_.meshes[openedMeshSlot]->vertexCount, c.vertices);
  }
}

// The second open takes over the same slot: its buffer is vb1, and only the first mesh's vb0 and
// ib0 are released.
TEST_F(UserMeshTest, AnotherFileReplacesTheOpenedMeshAndReleasesItsBuffers) {
  const std::string first = write("first.ply", pentagonAndTriangle());
  const std::string second = write("second.ply", asciiMesh("0 0 0\n1 0 0\n0 1 0\n", 3, "3 0 1 2\n", 1));
  std::string reason;
  ASSERT_TRUE(openUserMesh(renderer_, wide(first).c_str(), &reason)) << reason;
  ASSERT_TRUE(openUserMesh(renderer_, wide(second).c_str(), &reason)) << reason;
  ASSERT_EQ(renderer_.meshes.size(), 9u);
  EXPECT_EQ(renderer_.meshes[openedMeshSlot]->vertexCount, 3);
  EXPECT_EQ(renderer_.meshes[openedMeshSlot]->vertexBuffer, device_.vertexBuffers[1].get());
  EXPECT_EQ(log_.startingWith("Release"), (Calls{"Release(vb0)", "Release(ib0)"}));
}

// The index lock is the last device step, so both buffers already exist and both are released. The
// selection stays at SetUp's 2.
TEST_F(UserMeshTest, DeviceFailuresRefuseTheFileAndReleaseWhatWasCreated) {
  device_.faults.lockIndexBuffer = true;
  const std::string path = write("pentagon.ply", pentagonAndTriangle());
  std::string reason;
  EXPECT_FALSE(openUserMesh(renderer_, wide(path).c_str(), &reason));
  EXPECT_EQ(reason, "the graphics device cannot make the mesh's buffers");
  EXPECT_EQ(log_.startingWith("Release"), (Calls{"Release(vb0)", "Release(ib0)"}));
  EXPECT_FALSE(hasOpenedMesh(renderer_));
  EXPECT_EQ(renderer_.currentMesh, 2);
}

}  // namespace
