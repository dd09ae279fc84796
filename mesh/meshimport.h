// Mesh records, the import of a PLY file into vertex and face arrays, and the
// per-vertex normals. Arrays come from the heap: release them with
// freeMeshArrays (the vertex array, every face's index list, the face array).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// One vertex; its bytes are the vertex buffer's layout (position, normal).
struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
};
static_assert(sizeof(MeshVertex) == 24, "MeshVertex is the 24-byte vertex-buffer layout");

// One polygon: count indices into the vertex array, in the file's order.
struct MeshFace {
  uint8_t count;
  int32_t *indices;
};

// Reads the file's "vertex" and "face" elements (other elements are read and
// discarded) and computes the normals. True on success, with the caller owning
// both arrays; false, with nothing written or kept, when the file cannot be
// opened, its header is rejected, or it is not a mesh the device can draw
// (see MeshImportFault). A damaged body ends the process from inside the reader.
bool importPlyMesh(const char *path, MeshVertex **vertices, int32_t *vertexCount, MeshFace **faces,
                   int32_t *faceCount);

// Gives every vertex the normalised sum of the unit normals of the faces that
// use it (right-hand rule over first, second and last index); unused vertices
// get (0, 0, 0). Single precision throughout.
void computeVertexNormals(int32_t faceCount, MeshVertex *vertices, int32_t vertexCount,
                          const MeshFace *faces);

void freeMeshArrays(MeshVertex *vertices, MeshFace *faces, int32_t faceCount);

// The most vertices the catalogue takes: indices 0..65535 of a 16-bit index buffer.
constexpr int32_t kMaxMeshVertices = 65536;

// The most vertices a user's mesh takes where no device says otherwise: what
// Direct3D 9 devices commonly index with 32-bit indices (MaxVertexIndex 0xFFFFFF).
constexpr int32_t kCommonDeviceVertices = 16777216;

// How long a header of a file the user hands over may be (and any one record
// line of its ascii body): real headers take a few kilobytes; /dev/zero, or a
// file of zeros, is refused after this much instead of being read to its end.
constexpr size_t kUserLineLimit = size_t{1} << 20;  // 1 MiB

// Why an import failed, for tools that explain it.
enum class MeshImportFault {
  None,
  CannotOpen,
  IsDirectory,
  HeaderRejected,
  NoVertexElement,
  NoFaceElement,
  NoIndexList,        // the face element has neither "vertex_indices" nor "vertex_index"
  NegativeCount,      // element: which one; value: the count
  TooManyVertices,    // value: the vertex count; limit: the most taken
  TooFewIndices,      // face: which one; value: its index count
  TooManyIndices,     // face: which one; value: its index count
  IndexOutOfRange,    // face, value: the index; vertexCount
  WrongPropertyKind,  // element, property: a coordinate declared as a list or the indices as a scalar
  OutOfMemory,
  ReaderFailed,  // a damaged body (or a failed allocation) the reader reported: message, value: its exit
                 // code; element and face: the record it was reading, when it was reading one
  FileEnded,     // element: the one the file ends in; face: the records read whole; limit: its count
  // A file the user hands over (MeshImportOptions::userFile) is also refused for:
  NoCoordinate,         // property: the coordinate the "vertex" element does not declare
  NonFiniteCoordinate,  // face: the vertex
  ExtentUnscalable,     // number: the bounding box's largest side, too wide or too small to fit to the view
  NoFaces,              // no face gives a triangle to draw
};

struct MeshImportResult {
  MeshImportFault fault = MeshImportFault::None;
  std::string element;        // the element a count or property fault is about
  std::string property;       // the property a kind fault is about
  std::string message;        // the reader's message
  std::string indexProperty;  // on success: the face list the indices came from
  int32_t face = 0;
  int64_t value = 0;
  double number = 0;     // a face's index count, or an index, as the file holds it (see `value` otherwise)
  bool numeric = false;  // the fault's number is `number`
  // The file's number lies beyond the range it was read into (an ascii word past
  // the 32-bit limits, a header count past 2147483647): the value is that limit.
  bool beyondRange = false;
  int32_t vertexCount = 0;
  int64_t limit = 0;
};

// What one import takes and what it does with a damaged body. The defaults are
// the catalogue's.
struct MeshImportOptions {
  // More vertices are refused; a caller that draws with 32-bit indices may raise it.
  int32_t maxVertices = kMaxMeshVertices;
  // True: a damaged body (anything the reader would end the process for) fails
  // the import as ReaderFailed or FileEnded, everything released, instead of
  // ending the process.
  bool reportReaderFailures = false;
  // A stream the caller opened (a file it checked first): read from it instead of
  // opening the path. The import reads it from where it stands and does not close it.
  FILE *stream = nullptr;
  // Not zero: a header that has not ended within this many bytes is refused, as is
  // an ascii record line longer than that. Zero: lines of any length.
  size_t lineLimit = 0;
  // A file the user hands over: the "vertex" element must declare x, y and z, the
  // coordinates must be finite and their bounding box one the view can be fitted
  // to, and some face must give a triangle.
  bool userFile = false;
};

// The options for a file the user hands over: failures reported, lines bounded
// by kUserLineLimit, the user-file checks on, at most `maxVertices` vertices.
MeshImportOptions userFileImportOptions(int32_t maxVertices);

// importPlyMesh with the reason for a failure.
bool importPlyMeshExplained(const char *path, MeshVertex **vertices, int32_t *vertexCount, MeshFace **faces,
                            int32_t *faceCount, MeshImportResult *result,
                            const MeshImportOptions &options = MeshImportOptions{});

// For a file the user chose while the program runs: never ends the process.
// False, with nothing handed out, and `reason` set to the one line plyinfo gives
// for the file (why it does not import, or the reader's message for a damaged
// body).
bool tryImportPlyMesh(const char *path, MeshVertex **vertices, int32_t *vertexCount, MeshFace **faces,
                      int32_t *faceCount, std::string *reason, int32_t maxVertices = kMaxMeshVertices);

// One line saying why an import failed ("face 12 has index 70000, outside 0..35946").
std::string describeMeshImportFault(const MeshImportResult &result);

// Opens a program path ("data\\bun_zipper.ply") for binary reading on this host;
// null for a directory, as for a file that cannot be opened.
FILE *openMeshFile(const char *path);

// True when the program path names a directory.
bool meshPathIsDirectory(const char *path);
