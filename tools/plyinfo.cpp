// plyinfo FILE...: what a PLY file declares (format, elements with their counts
// and properties, comments), whether it imports as a catalogue mesh (16-bit
// indices, at most 65,536 vertices) and whether it opens as the user's mesh
// (32-bit indices up to what graphics devices commonly index, 16,777,216
// vertices); for each that fails, one line says why. The last line is the one
// the program's box gives for a file the user opens. Face indices come from
// "vertex_indices", or from "vertex_index" when a file names its list so.
//
// Every file is read as a file from a user: only regular files, a header that
// ends within kUserLineLimit bytes, and a damaged body told as a reason instead
// of ending the run. Exit status 0 when every file imports as a catalogue mesh,
// 1 when one does not.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "mesh/meshimport.h"
#include "ply/plyfile.h"

namespace {

const char *encodingName(PlyEncoding encoding) {
  switch (encoding) {
    case PlyEncoding::Ascii: return "ascii";
    case PlyEncoding::BinaryBigEndian: return "binary_big_endian";
    case PlyEncoding::BinaryLittleEndian: return "binary_little_endian";
  }
  return "unknown";
}

const char *typeName(PlyValueType type) {
  int code = static_cast<int>(type);
  return code >= 0 && code <= 8 ? ply_type_name_table[code] : "invalid";
}

void printHeader(const PlyReader &reader) {
  std::printf("  format %s %.1f\n", encodingName(reader.encoding),
              static_cast<double>(reader.format_version));
  for (int i = 0; i < reader.comment_count; ++i) std::printf("  comment %s\n", reader.comment_texts[i]);
  for (int i = 0; i < reader.info_count; ++i) std::printf("  obj_info %s\n", reader.info_texts[i]);
  for (int i = 0; i < reader.element_count; ++i) {
    const PlyElementDesc &element = *reader.elements[i];
    std::printf("  element %s %d\n", element.element_name, element.record_count);
    for (int k = 0; k < element.property_count; ++k) {
      const PlyPropertyDesc &p = *element.properties[k];
      if (p.list_flag)
        std::printf("    property list %s %s %s\n", typeName(p.count_type), typeName(p.value_type),
                    p.property_name);
      else
        std::printf("    property %s %s\n", typeName(p.value_type), p.property_name);
    }
  }
}

// A path that names something other than a regular file or a directory (a
// device such as /dev/zero, a FIFO, a socket): opening or reading it could block
// or never end.
bool isSpecialFile(const char *path) {
  struct stat status;
  return stat(path, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

// Prints what the header declares; false, with the reason, when the reader
// refused it as one that does not end (the imports would only read it again).
bool printHeaderOf(const char *path, std::string *refusal) {
  FILE *stream = openMeshFile(path);
  if (stream == nullptr) return true;
  int count = 0;
  char **names = nullptr;
  PlyReadOptions options;
  options.report_failures = true;
  options.line_limit = kUserLineLimit;
  try {
    PlyReader *reader = ply_open_header(stream, &count, &names, options);
    if (reader != nullptr) {
      printHeader(*reader);
      for (int i = 0; i < count; ++i) std::free(names[i]);
      std::free(names);
      ply_release_reader(reader);
    }
  } catch (const PlyFailure &failure) {
    *refusal = failure.what();
  }
  std::fclose(stream);
  return refusal->empty();
}

// One import of the file; true when it succeeds. `as` names the kind of mesh.
bool tryAs(const char *path, const MeshImportOptions &options, const char *yes, const char *no) {
  MeshVertex *vertices = nullptr;
  MeshFace *faces = nullptr;
  int32_t vertexCount = 0, faceCount = 0;
  MeshImportResult result;
  if (!importPlyMeshExplained(path, &vertices, &vertexCount, &faces, &faceCount, &result, options)) {
    std::string reason = describeMeshImportFault(result);
    if (result.fault == MeshImportFault::TooManyVertices && options.userFile)
      reason = std::to_string(result.value) + (result.beyondRange ? " or more" : "") +
               " vertices, more than the " + std::to_string(options.maxVertices) +
               " graphics devices commonly index";
    std::printf("  %s: %s\n", no, reason.c_str());
    return false;
  }
  std::printf("  %s: %d vertices, %d faces", yes, vertexCount, faceCount);
  if (result.indexProperty != "" && result.indexProperty != "vertex_indices")
    std::printf(" (indices from \"%s\")", result.indexProperty.c_str());
  if (options.userFile) std::printf(vertexCount > kMaxMeshVertices ? ", 32-bit indices" : ", 16-bit indices");
  std::printf("\n");
  freeMeshArrays(vertices, faces, faceCount);
  return true;
}

// Describes one file; true when it imports as a catalogue mesh.
bool inspect(const char *path) {
  std::printf("%s\n", path);
  if (isSpecialFile(path)) {
    std::printf("  does not import: the file is not a regular file\n");
    std::printf("  does not open as the user's mesh: the file is not a regular file\n");
    return false;
  }
  std::string refusal;
  if (!printHeaderOf(path, &refusal)) {
    std::printf("  does not import: %s\n", refusal.c_str());
    std::printf("  does not open as the user's mesh: %s\n", refusal.c_str());
    return false;
  }
  std::fflush(stdout);

  // The catalogue's import, except that a damaged body is told, not the end of the run.
  MeshImportOptions catalogue;
  catalogue.reportReaderFailures = true;
  catalogue.lineLimit = kUserLineLimit;
  bool imports = tryAs(path, catalogue, "imports", "does not import");
  tryAs(path, userFileImportOptions(kCommonDeviceVertices), "opens as the user's mesh",
        "does not open as the user's mesh");
  return imports;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: plyinfo FILE...\n");
    return 2;
  }
  bool all = true;
  for (int i = 1; i < argc; ++i) all = inspect(argv[i]) && all;
  return all ? 0 : 1;
}
