// PLY mesh import: asks the PLY reader for the "vertex" positions and the "face"
// index lists, checks that the result is a mesh the device can draw, and
// computes the normals. Nothing reaches the caller unless the whole import
// succeeds. Elements are walked by their position in the header, never looked
// up by name one after another, so a header of many elements costs linear time.
#include "mesh/meshimport.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ply/plyfile.h"

namespace {

// The face list is read with its count as a double, which holds every count
// type's values exactly, so that a count the 8-bit MeshFace::count cannot hold
// is seen (and told) as the file holds it. Its items arrive as 32-bit ints, as
// 32-bit unsigned ints for a uint list (2^31 and above are told as they are),
// or as doubles for a float or double list (a NaN is no index), by IndexKind.
struct FaceRecord {
  double count;
  void *items;
};

enum class IndexKind { Int, UInt, Floating };

IndexKind indexKind(PlyValueType declared) {
  if (declared == PlyValueType::UInt) return IndexKind::UInt;
  if (declared == PlyValueType::Float || declared == PlyValueType::Double) return IndexKind::Floating;
  return IndexKind::Int;
}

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

PlyPropertyDesc faceList(char *name, IndexKind kind) {
  PlyValueType stored = kind == IndexKind::UInt       ? PlyValueType::UInt
                        : kind == IndexKind::Floating ? PlyValueType::Double
                                                      : PlyValueType::Int;
  return PlyPropertyDesc{name, PlyValueType::Int,   stored,   offsetof(FaceRecord, items),
                         1,    PlyValueType::UChar, PlyValueType::Double, offsetof(FaceRecord, count)};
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
  PlyReader *reader = nullptr;
  int nameCount = 0;
  char **names = nullptr;
  MeshVertex *vertices = nullptr;
  int32_t vertexCount = 0;
  int32_t vertexCapacity = 0;
  MeshFace *faces = nullptr;
  int32_t facesRead = 0;
  int32_t faceCapacity = 0;
  // Where the body's reading stands: the element (-1 before the body) and the
  // records of it read whole.
  int element = -1;
  int32_t recordsRead = 0;

  ImportState() = default;
  ImportState(const ImportState &) = delete;
  ImportState &operator=(const ImportState &) = delete;
  ~ImportState() {
    for (int i = 0; i < nameCount; ++i) std::free(names[i]);
    std::free(names);
    ply_release_reader(reader);
    if (stream) std::fclose(stream);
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
void skipElement(ImportState &s, PlyElementDesc *element) {
  if (element->property_count == 0 && s.reader->encoding != PlyEncoding::Ascii) return;
  s.reader->current_element = element;
  unsigned char scratch = 0;
  for (int32_t i = 0; i < element->record_count; ++i) {
    ply_get_element(s.reader, &scratch);
    s.recordsRead = i + 1;
  }
}

bool readVertices(ImportState &s, const char *name, int32_t count, MeshImportResult *result) {
  for (const PlyPropertyDesc &p : kVertexProperties) ply_select_property(s.reader, name, &p);
  for (int32_t i = 0; i < count; ++i) {
    if (i == s.vertexCapacity && !makeRoom(s.vertices, s.vertexCapacity, count))
      return fail(result, MeshImportFault::OutOfMemory);
    ply_get_element(s.reader, &s.vertices[i]);
    s.vertexCount = i + 1;
    s.recordsRead = i + 1;
  }
  return true;
}

// Whether an ascii body's word may have been cut to the limit it is read into:
// the reader reads decimal words past the 32-bit range as the range's ends.
bool atAsciiLimit(const PlyReader *reader, double value, PlyValueType declared) {
  if (reader->encoding != PlyEncoding::Ascii) return false;
  if (declared == PlyValueType::UInt) return value == 4294967295.0;
  if (declared == PlyValueType::Float || declared == PlyValueType::Double) return false;
  return value == 2147483647.0 || value == -2147483648.0;
}

bool refuseNumber(MeshImportResult *result, MeshImportFault fault, double number, bool beyondRange) {
  result->number = number;
  result->numeric = true;
  result->beyondRange = beyondRange;
  return fail(result, fault);
}

// The face's indices as 32-bit ints in a block of their own, each checked against
// the vertex array; false (the fault told) for one outside it, or for one that is
// no number. The record's items block becomes the face's, or is released.
bool takeIndices(const PlyReader *reader, FaceRecord &record, int32_t count, IndexKind kind,
                 PlyValueType declared, int32_t vertexCount, MeshImportResult *result) {
  result->vertexCount = vertexCount;
  if (kind == IndexKind::Floating) {
    const double *items = static_cast<const double *>(record.items);
    for (int32_t k = 0; k < count; ++k) {
      // A floating index is truncated toward zero, as the reader stores it as an int.
      if (!(items[k] > -1.0 && items[k] < vertexCount))
        return refuseNumber(result, MeshImportFault::IndexOutOfRange, items[k], false);
    }
    int32_t *indices = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count)));
    if (indices == nullptr) return fail(result, MeshImportFault::OutOfMemory);
    for (int32_t k = 0; k < count; ++k) indices[k] = static_cast<int32_t>(items[k]);
    std::free(record.items);
    record.items = indices;
    return true;
  }
  for (int32_t k = 0; k < count; ++k) {
    double index;
    if (kind == IndexKind::UInt) {
      uint32_t u;
      std::memcpy(&u, static_cast<const unsigned char *>(record.items) + 4 * static_cast<size_t>(k), 4);
      index = u;
    } else {
      index = static_cast<const int32_t *>(record.items)[k];
    }
    if (index < 0 || index >= vertexCount)
      return refuseNumber(result, MeshImportFault::IndexOutOfRange, index, atAsciiLimit(reader, index, declared));
  }
  // Every index lies in 0..vertexCount - 1, so a uint's bits are the same int.
  return true;
}

// Owns a face's index list until it joins the face array, so that nothing
// leaks whichever way the read of a face ends.
struct PendingFace {
  FaceRecord record{0.0, nullptr};
  ~PendingFace() { std::free(record.items); }
};

bool readFaces(ImportState &s, const char *name, char *indexList, int32_t count, int32_t vertexCount,
               MeshImportResult *result) {
  int at = -1;
  const PlyPropertyDesc *declared = ply_lookup_property(ply_lookup_element(s.reader, name), indexList, &at);
  const IndexKind kind = indexKind(declared->value_type);
  const PlyPropertyDesc wanted = faceList(indexList, kind);
  ply_select_property(s.reader, name, &wanted);
  for (int32_t i = 0; i < count; ++i) {
    PendingFace face;
    face.record.items = nullptr;
    ply_get_element(s.reader, &face.record);
    s.recordsRead = i + 1;
    FaceRecord &record = face.record;
    result->face = i;
    // The reader reads as many items as the count's truncation toward zero.
    const double counted = record.count;
    if (!(counted >= 3.0 && counted < 256.0)) {
      return refuseNumber(result, counted >= 256.0 ? MeshImportFault::TooManyIndices : MeshImportFault::TooFewIndices,
                          counted, atAsciiLimit(s.reader, counted, declared->count_type));
    }
    const int32_t n = static_cast<int32_t>(counted);
    if (!takeIndices(s.reader, record, n, kind, declared->value_type, vertexCount, result)) return false;
    if (s.facesRead == s.faceCapacity && !makeRoom(s.faces, s.faceCapacity, count))
      return fail(result, MeshImportFault::OutOfMemory);
    s.faces[s.facesRead++] = MeshFace{static_cast<uint8_t>(n), static_cast<int32_t *>(record.items)};
    record.items = nullptr;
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
      result->beyondRange = element->record_count == INT32_MIN;  // a header count saturates there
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
    result->beyondRange = vertex->record_count == INT32_MAX;  // a header count saturates there
    result->limit = options.maxVertices;
    return fail(result, MeshImportFault::TooManyVertices);
  }
  if (options.userFile) {
    for (const PlyPropertyDesc &wanted : kVertexProperties) {
      int index = -1;
      if (ply_lookup_property(vertex, wanted.property_name, &index) == nullptr) {
        result->property = wanted.property_name;
        return fail(result, MeshImportFault::NoCoordinate);
      }
    }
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

// What a mesh from the user must be besides what every import checks: finite
// coordinates in a bounding box the view can be fitted to (its largest side, and
// the scale that fits it, are finite), and a face to draw.
bool checkUserMesh(const ImportState &s, MeshImportResult *result) {
  float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  for (int32_t v = 0; v < s.vertexCount; ++v) {
    const float p[3] = {s.vertices[v].x, s.vertices[v].y, s.vertices[v].z};
    for (int axis = 0; axis < 3; ++axis) {
      if (!std::isfinite(p[axis])) {
        result->face = v;
        return fail(result, MeshImportFault::NonFiniteCoordinate);
      }
      if (v == 0 || p[axis] < low[axis]) low[axis] = p[axis];
      if (v == 0 || p[axis] > high[axis]) high[axis] = p[axis];
    }
  }
  float side = 0.0f;
  for (int axis = 0; axis < 3; ++axis) side = std::fmax(side, high[axis] - low[axis]);
  if (!std::isfinite(side) || (side > 0.0f && !std::isfinite(1.0f / side))) {
    result->number = side;
    return fail(result, MeshImportFault::ExtentUnscalable);
  }
  if (s.facesRead == 0) return fail(result, MeshImportFault::NoFaces);
  return true;
}

// The reader's failure inside the body, told with where it came: a file that
// ends inside an element says which, and after how many of its records.
bool readerFailed(const ImportState &s, const PlyFailure &failure, MeshImportResult *result) {
  result->message = failure.what();
  result->value = failure.exit_code();
  if (s.element < 0) return fail(result, MeshImportFault::ReaderFailed);
  const PlyElementDesc *element = s.reader->elements[s.element];
  result->element = element->element_name;
  result->face = s.recordsRead;
  result->limit = element->record_count;
  return fail(result, failure.file_ended() ? MeshImportFault::FileEnded : MeshImportFault::ReaderFailed);
}

bool readBody(ImportState &s, int vertexElement, int faceElement, char *indexList, MeshImportResult *result) {
  // The body holds the elements in header order: every element up to the later
  // of the two is read, those the mesh does not use only to get past them.
  int32_t nVertices = s.reader->elements[vertexElement]->record_count;
  int32_t nFaces = s.reader->elements[faceElement]->record_count;
  int last = vertexElement > faceElement ? vertexElement : faceElement;
  for (int i = 0; i <= last; ++i) {
    s.element = i;
    s.recordsRead = 0;
    if (i == vertexElement) {
      if (!readVertices(s, s.names[i], nVertices, result)) return false;
    } else if (i == faceElement && indexList != nullptr) {
      if (!readFaces(s, s.names[i], indexList, nFaces, nVertices, result)) return false;
    } else {
      skipElement(s, s.reader->elements[i]);
    }
  }
  s.element = -1;
  return true;
}

bool importFile(const char *path, MeshVertex **vertices, int32_t *vertexCount, MeshFace **faces,
                int32_t *faceCount, MeshImportResult *result, const MeshImportOptions &options) {
  ImportState s;
  s.stream = openMeshFile(path);
  if (s.stream == nullptr)
    return fail(result,
                meshPathIsDirectory(path) ? MeshImportFault::IsDirectory : MeshImportFault::CannotOpen);
  PlyReadOptions reading;
  reading.report_failures = options.reportReaderFailures;
  reading.line_limit = options.lineLimit;
  char *indexList = nullptr;
  try {
    s.reader = ply_open_header(s.stream, &s.nameCount, &s.names, reading);
    if (s.reader == nullptr) return fail(result, MeshImportFault::HeaderRejected);
    int vertexElement = -1, faceElement = -1;
    if (!checkHeader(s, options, vertexElement, faceElement, indexList, result)) return false;
    if (!readBody(s, vertexElement, faceElement, indexList, result)) return false;
  } catch (const PlyFailure &failure) {
    // Only a reader that reports its failures throws; what it held is released.
    return readerFailed(s, failure, result);
  }
  // Empty arrays are still arrays of their own.
  if (s.vertices == nullptr && !makeRoom(s.vertices, s.vertexCapacity, 1))
    return fail(result, MeshImportFault::OutOfMemory);
  if (s.faces == nullptr && !makeRoom(s.faces, s.faceCapacity, 1))
    return fail(result, MeshImportFault::OutOfMemory);

  if (options.userFile && !checkUserMesh(s, result)) return false;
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
  return importFile(path, vertices, vertexCount, faces, faceCount, result, options);
}

MeshImportOptions userFileImportOptions(int32_t maxVertices) {
  MeshImportOptions options;
  options.maxVertices = maxVertices;
  options.reportReaderFailures = true;
  options.lineLimit = kUserLineLimit;
  options.userFile = true;
  return options;
}

bool importPlyMesh(const char *path, MeshVertex **vertices, int32_t *vertexCount, MeshFace **faces,
                   int32_t *faceCount) {
  MeshImportResult result;
  return importPlyMeshExplained(path, vertices, vertexCount, faces, faceCount, &result);
}

bool tryImportPlyMesh(const char *path, MeshVertex **vertices, int32_t *vertexCount, MeshFace **faces,
                      int32_t *faceCount, std::string *reason, int32_t maxVertices) {
  const MeshImportOptions options = userFileImportOptions(maxVertices);
  MeshImportResult result;
  if (importPlyMeshExplained(path, vertices, vertexCount, faces, faceCount, &result, options)) return true;
  *reason = describeMeshImportFault(result);
  return false;
}

namespace {

// A number as the file holds it: whole numbers in full ("4000000000"), others as
// %g ("2.5", "nan"); one read at a limit of its range says it may lie beyond.
std::string fileNumber(double value, bool beyondRange) {
  char text[64];
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e18)
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%g", value);
  std::string out = text;
  if (beyondRange) out += value < 0 ? " or less" : " or more";
  return out;
}

std::string numberOf(const MeshImportResult &r) {
  return r.numeric ? fileNumber(r.number, r.beyondRange) : fileNumber(static_cast<double>(r.value), r.beyondRange);
}

// "vertices", "faces", or the records of another element.
std::string recordsOf(const std::string &element, std::string *one) {
  if (element == "vertex") {
    *one = "vertex";
    return "its vertices";
  }
  if (element == "face") {
    *one = "face";
    return "its faces";
  }
  *one = "record";
  return "element \"" + element + "\"";
}

}  // namespace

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
      return "element \"" + r.element + "\" has a negative count, " + numberOf(r);
    case MeshImportFault::TooManyVertices:
      if (r.limit == kMaxMeshVertices)
        return numberOf(r) + " vertices, more than the 65536 that 16-bit indices reach";
      return numberOf(r) + " vertices, more than the " + std::to_string(r.limit) + " taken here";
    case MeshImportFault::TooFewIndices:
      return "face " + std::to_string(r.face) + " has " + numberOf(r) + " indices, fewer than 3";
    case MeshImportFault::TooManyIndices:
      return "face " + std::to_string(r.face) + " has " + numberOf(r) + " indices, more than 255";
    case MeshImportFault::IndexOutOfRange:
      if (r.vertexCount == 0)
        return "face " + std::to_string(r.face) + " has index " + numberOf(r) + ", but there are no vertices";
      return "face " + std::to_string(r.face) + " has index " + numberOf(r) + ", outside 0.." +
             std::to_string(r.vertexCount - 1);
    case MeshImportFault::WrongPropertyKind:
      return "property \"" + r.property + "\" of element \"" + r.element + "\" is " +
             (r.element == "face" ? "a scalar, not a list of indices" : "a list, not a scalar coordinate");
    case MeshImportFault::OutOfMemory: return "not enough memory for the mesh arrays";
    case MeshImportFault::ReaderFailed:
      if (r.element.empty()) return r.message;
      {
        std::string one;
        recordsOf(r.element, &one);
        return r.message + " (reading " + one + " " + std::to_string(r.face) + ")";
      }
    case MeshImportFault::FileEnded: {
      std::string one;
      std::string where = recordsOf(r.element, &one);
      return "the file ends inside " + where + ", after " + one + " " + std::to_string(r.face) + " of " +
             std::to_string(r.limit);
    }
    case MeshImportFault::NoCoordinate:
      return "the \"vertex\" element has no \"" + r.property + "\" coordinate";
    case MeshImportFault::NonFiniteCoordinate:
      return "vertex " + std::to_string(r.face) + " has a coordinate that is not a finite number";
    case MeshImportFault::ExtentUnscalable:
      if (!std::isfinite(r.number))
        return "the coordinates span more than single precision holds, so the mesh cannot be fitted to the view";
      return "the coordinates span only " + fileNumber(r.number, false) +
             ", too little for the mesh to be fitted to the view";
    case MeshImportFault::NoFaces: return "the mesh has no faces to draw";
  }
  return "unknown fault";
}
