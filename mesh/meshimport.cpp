// PLY mesh import: asks the PLY reader for the "vertex" positions and the "face"
// index lists, checks that the result is a mesh the device can draw, and
// computes the normals. Nothing reaches the caller unless the whole import
// succeeds. Elements are walked by their position in the header, never looked
// up by name one after another, so a header of many elements costs linear time.
#include "mesh/meshimport.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "ply/plyfile.h"

namespace {

// The face list is read with its count as a 32-bit integer, so that a count the
// 8-bit MeshFace::count cannot hold is seen before it is narrowed.
struct FaceRecord {
  int32_t count;
  int32_t *indices;
};

char kNameX[] = "x";
char kNameY[] = "y";
char kNameZ[] = "z";
// The list of a face's vertex indices; files of several common tools name it
// "vertex_index", which is taken when "vertex_indices" is absent.
char kNameIndices[] = "vertex_indices";
char kNameIndicesOtherwise[] = "vertex_index";

PlyPropertyDesc scalarFloat(char *name, int32_t offset) {
  return PlyPropertyDesc{name, PlyValueType::Float,   PlyValueType::Float,   offset,
                         0,    PlyValueType::Invalid, PlyValueType::Invalid, 0};
}

const PlyPropertyDesc kVertexProperties[3] = {
    scalarFloat(kNameX, offsetof(MeshVertex, x)),
    scalarFloat(kNameY, offsetof(MeshVertex, y)),
    scalarFloat(kNameZ, offsetof(MeshVertex, z)),
};

PlyPropertyDesc faceList(char *name) {
  return PlyPropertyDesc{name, PlyValueType::Int,   PlyValueType::Int, offsetof(FaceRecord, indices),
                         1,    PlyValueType::UChar, PlyValueType::Int, offsetof(FaceRecord, count)};
}

// Arrays are first given room for this many records and then double as records
// arrive, so that a count the file does not hold cannot claim the memory.
constexpr int32_t kFirstCapacity = 65536;

void freeFaces(MeshFace *faces, int32_t count) {
  for (int32_t i = 0; i < count; ++i) std::free(faces[i].indices);
  std::free(faces);
}

// Everything one import holds until it hands the arrays out.
struct ImportState {
  FILE *stream = nullptr;
  bool ownsStream = true;
  PlyReader *reader = nullptr;
  int nameCount = 0;
  char **names = nullptr;
  MeshVertex *vertices = nullptr;
  int32_t vertexCount = 0;
  int32_t vertexCapacity = 0;
  MeshFace *faces = nullptr;
  int32_t facesRead = 0;
  int32_t faceCapacity = 0;

  ImportState() = default;
  ImportState(const ImportState &) = delete;
  ImportState &operator=(const ImportState &) = delete;
  ~ImportState() {
    for (int i = 0; i < nameCount; ++i) std::free(names[i]);
    std::free(names);
    ply_release_reader(reader);
    if (stream && ownsStream) std::fclose(stream);
    std::free(vertices);
    freeFaces(faces, facesRead);
  }
};

bool fail(MeshImportResult *result, MeshImportFault fault) {
  result->fault = fault;
  return false;
}

// Room for one more record in an array that grows as records arrive, never past
// `count`; new room is zeroed (vertex fields the file lacks stay zero). False
// when the memory cannot be had.
template <typename T>
bool makeRoom(T *&array, int32_t &capacity, int32_t count) {
  int64_t grown = capacity == 0 ? kFirstCapacity : int64_t{capacity} * 2;
  int32_t wanted = static_cast<int32_t>(grown < count ? grown : count);
  if (static_cast<uint64_t>(wanted) > SIZE_MAX / sizeof(T)) return false;
  void *block = std::realloc(array, sizeof(T) * static_cast<size_t>(wanted));
  if (block == nullptr) return false;
  array = static_cast<T *>(block);
  std::memset(array + capacity, 0, sizeof(T) * static_cast<size_t>(wanted - capacity));
  capacity = wanted;
  return true;
}

// The name of the face's index list: "vertex_indices", else "vertex_index", else null.
char *indexListName(PlyElementDesc *face) {
  int index = -1;
  if (ply_lookup_property(face, kNameIndices, &index) != nullptr) return kNameIndices;
  if (ply_lookup_property(face, kNameIndicesOtherwise, &index) != nullptr) return kNameIndicesOtherwise;
  return nullptr;
}

// The reader stores a selected property by the kind its header line declares, so a
// coordinate declared as a list would put a count and a block pointer over the
// vertex's floats, and indices declared as a scalar would put a number where the
// face's pointer goes. Such files are refused: the name of the first misdeclared
// property, or null.
const char *misdeclaredProperty(PlyElementDesc *vertex, PlyElementDesc *face, const char *indexList) {
  for (const PlyPropertyDesc &wanted : kVertexProperties) {
    int index = -1;
    const PlyPropertyDesc *declared = ply_lookup_property(vertex, wanted.property_name, &index);
    if (declared != nullptr && declared->list_flag != 0) return wanted.property_name;
  }
  if (indexList == nullptr) return nullptr;
  int index = -1;
  const PlyPropertyDesc *declared = ply_lookup_property(face, indexList, &index);
  if (declared->list_flag == 0) return indexList;
  return nullptr;
}

// Reads and drops every record of an element the mesh does not use. A binary
// record without properties holds no bytes, so there is nothing to read however
// many the header declares; an ascii one is still a line each.
void skipElement(PlyReader *reader, PlyElementDesc *element) {
  if (element->property_count == 0 && reader->encoding != PlyEncoding::Ascii) return;
  reader->current_element = element;
  unsigned char scratch = 0;
  for (int32_t i = 0; i < element->record_count; ++i) ply_get_element(reader, &scratch);
}

bool readVertices(ImportState &s, const char *name, int32_t count, MeshImportResult *result) {
  for (const PlyPropertyDesc &p : kVertexProperties) ply_select_property(s.reader, name, &p);
  for (int32_t i = 0; i < count; ++i) {
    if (i == s.vertexCapacity && !makeRoom(s.vertices, s.vertexCapacity, count))
      return fail(result, MeshImportFault::OutOfMemory);
    ply_get_element(s.reader, &s.vertices[i]);
    s.vertexCount = i + 1;
  }
  return true;
}

// Owns a face's index list until it joins the face array, so that nothing
// leaks whichever way the read of a face ends.
struct PendingFace {
  FaceRecord record{0, nullptr};
  ~PendingFace() { std::free(record.indices); }
};

bool readFaces(ImportState &s, const char *name, char *indexList, int32_t count, int32_t vertexCount,
               MeshImportResult *result) {
  const PlyPropertyDesc wanted = faceList(indexList);
  ply_select_property(s.reader, name, &wanted);
  for (int32_t i = 0; i < count; ++i) {
    PendingFace face;
    ply_get_element(s.reader, &face.record);
    const FaceRecord &record = face.record;
    result->face = i;
    if (record.count < 3 || record.count > 255) {
      result->value = record.count;
      return fail(result,
                  record.count < 3 ? MeshImportFault::TooFewIndices : MeshImportFault::TooManyIndices);
    }
    for (int32_t k = 0; k < record.count; ++k) {
      if (record.indices[k] < 0 || record.indices[k] >= vertexCount) {
        result->value = record.indices[k];
        result->vertexCount = vertexCount;
        return fail(result, MeshImportFault::IndexOutOfRange);
      }
    }
    if (s.facesRead == s.faceCapacity && !makeRoom(s.faces, s.faceCapacity, count))
      return fail(result, MeshImportFault::OutOfMemory);
    s.faces[s.facesRead++] = MeshFace{static_cast<uint8_t>(record.count), record.indices};
    face.record.indices = nullptr;
  }
  return true;
}

// The header's promises, checked before a byte of the body is read: where the
// two elements stand, and the face's index list (null when it has none).
bool checkHeader(ImportState &s, const MeshImportOptions &options, int &vertexElement, int &faceElement,
                 char *&indexList, MeshImportResult *result) {
  vertexElement = -1;
  faceElement = -1;
  for (int i = 0; i < s.nameCount; ++i) {
    PlyElementDesc *element = s.reader->elements[i];
    if (element->record_count < 0) {
      result->element = element->element_name;
      result->value = element->record_count;
      return fail(result, MeshImportFault::NegativeCount);
    }
    if (vertexElement < 0 && ply_same_text(s.names[i], "vertex")) vertexElement = i;
    if (faceElement < 0 && ply_same_text(s.names[i], "face")) faceElement = i;
  }
  if (vertexElement < 0) return fail(result, MeshImportFault::NoVertexElement);
  if (faceElement < 0) return fail(result, MeshImportFault::NoFaceElement);
  PlyElementDesc *vertex = s.reader->elements[vertexElement];
  PlyElementDesc *face = s.reader->elements[faceElement];
  if (vertex->record_count > options.maxVertices) {
    result->value = vertex->record_count;
    result->limit = options.maxVertices;
    return fail(result, MeshImportFault::TooManyVertices);
  }
  indexList = indexListName(face);
  if (indexList == nullptr && face->record_count > 0) return fail(result, MeshImportFault::NoIndexList);
  if (const char *property = misdeclaredProperty(vertex, face, indexList)) {
    result->property = property;
    result->element = property == indexList ? "face" : "vertex";
    return fail(result, MeshImportFault::WrongPropertyKind);
  }
  return true;
}

bool importFile(const char *path, MeshVertex **vertices, int32_t *vertexCount, MeshFace **faces,
                int32_t *faceCount, MeshImportResult *result, const MeshImportOptions &options) {
  ImportState s;
  s.stream = options.stream != nullptr ? options.stream : openMeshFile(path);
  s.ownsStream = options.stream == nullptr;
  if (s.stream == nullptr)
    return fail(result,
                meshPathIsDirectory(path) ? MeshImportFault::IsDirectory : MeshImportFault::CannotOpen);
  s.reader = ply_open_header(s.stream, &s.nameCount, &s.names);
  if (s.reader == nullptr) return fail(result, MeshImportFault::HeaderRejected);
  int vertexElement = -1, faceElement = -1;
  char *indexList = nullptr;
  if (!checkHeader(s, options, vertexElement, faceElement, indexList, result)) return false;

  // The body holds the elements in header order: every element up to the later
  // of the two is read, those the mesh does not use only to get past them.
  int32_t nVertices = s.reader->elements[vertexElement]->record_count;
  int32_t nFaces = s.reader->elements[faceElement]->record_count;
  int last = vertexElement > faceElement ? vertexElement : faceElement;
  for (int i = 0; i <= last; ++i) {
    if (i == vertexElement) {
      if (!readVertices(s, s.names[i], nVertices, result)) return false;
    } else if (i == faceElement && indexList != nullptr) {
      if (!readFaces(s, s.names[i], indexList, nFaces, nVertices, result)) return false;
    } else {
      skipElement(s.reader, s.reader->elements[i]);
    }
  }
  // Empty arrays are still arrays of their own.
  if (s.vertices == nullptr && !makeRoom(s.vertices, s.vertexCapacity, 1))
    return fail(result, MeshImportFault::OutOfMemory);
  if (s.faces == nullptr && !makeRoom(s.faces, s.faceCapacity, 1))
    return fail(result, MeshImportFault::OutOfMemory);

  computeVertexNormals(s.facesRead, s.vertices, s.vertexCount, s.faces);

  result->indexProperty = indexList != nullptr ? indexList : "";
  *vertices = s.vertices;
  *vertexCount = s.vertexCount;
  *faces = s.faces;
  *faceCount = s.facesRead;
  s.vertices = nullptr;
  s.faces = nullptr;
  s.facesRead = 0;
  return true;
}

}  // namespace

void freeMeshArrays(MeshVertex *vertices, MeshFace *faces, int32_t faceCount) {
  std::free(vertices);
  freeFaces(faces, faceCount);
}

bool importPlyMeshExplained(const char *path, MeshVertex **vertices, int32_t *vertexCount, MeshFace **faces,
                            int32_t *faceCount, MeshImportResult *result, const MeshImportOptions &options) {
  *result = MeshImportResult{};
  if (!options.reportReaderFailures)
    return importFile(path, vertices, vertexCount, faces, faceCount, result, options);
  PlyReportFailures reported;
  try {
    return importFile(path, vertices, vertexCount, faces, faceCount, result, options);
  } catch (const PlyFailure &failure) {
    // Everything the import held was released on the way out.
    result->message = failure.what();
    result->value = failure.exit_code();
    return fail(result, MeshImportFault::ReaderFailed);
  }
}

bool importPlyMesh(const char *path, MeshVertex **vertices, int32_t *vertexCount, MeshFace **faces,
                   int32_t *faceCount) {
  MeshImportResult result;
  return importPlyMeshExplained(path, vertices, vertexCount, faces, faceCount, &result);
}

bool tryImportPlyMesh(const char *path, MeshVertex **vertices, int32_t *vertexCount, MeshFace **faces,
                      int32_t *faceCount, std::string *reason, int32_t maxVertices) {
  MeshImportOptions options;
  options.maxVertices = maxVertices;
  options.reportReaderFailures = true;
  MeshImportResult result;
  if (importPlyMeshExplained(path, vertices, vertexCount, faces, faceCount, &result, options)) return true;
  *reason = describeMeshImportFault(result);
  return false;
}

std::string describeMeshImportFault(const MeshImportResult &r) {
  switch (r.fault) {
    case MeshImportFault::None: return "imports";
    case MeshImportFault::CannotOpen: return "the file cannot be opened";
    case MeshImportFault::IsDirectory: return "the file cannot be opened: it is a directory";
    case MeshImportFault::HeaderRejected: return "the header is not one the PLY reader accepts";
    case MeshImportFault::NoVertexElement: return "there is no \"vertex\" element";
    case MeshImportFault::NoFaceElement: return "there is no \"face\" element";
    case MeshImportFault::NoIndexList:
      return "the \"face\" element has no \"vertex_indices\" (or \"vertex_index\") list";
    case MeshImportFault::NegativeCount:
      return "element \"" + r.element + "\" has a negative count, " + std::to_string(r.value);
    case MeshImportFault::TooManyVertices:
      if (r.limit == kMaxMeshVertices)
        return std::to_string(r.value) + " vertices, more than the 65536 that 16-bit indices reach";
      return std::to_string(r.value) + " vertices, more than the " + std::to_string(r.limit) + " taken here";
    case MeshImportFault::TooFewIndices:
      return "face " + std::to_string(r.face) + " has " + std::to_string(r.value) + " indices, fewer than 3";
    case MeshImportFault::TooManyIndices:
      return "face " + std::to_string(r.face) + " has " + std::to_string(r.value) + " indices, more than 255";
    case MeshImportFault::IndexOutOfRange:
      if (r.vertexCount == 0)
        return "face " + std::to_string(r.face) + " has index " + std::to_string(r.value) +
               ", but there are no vertices";
      return "face " + std::to_string(r.face) + " has index " + std::to_string(r.value) + ", outside 0.." +
             std::to_string(r.vertexCount - 1);
    case MeshImportFault::WrongPropertyKind:
      return "property \"" + r.property + "\" of element \"" + r.element + "\" is " +
             (r.element == "face" ? "a scalar, not a list of indices" : "a list, not a scalar coordinate");
    case MeshImportFault::OutOfMemory: return "not enough memory for the mesh arrays";
    case MeshImportFault::ReaderFailed: return r.message;
  }
  return "unknown fault";
}
