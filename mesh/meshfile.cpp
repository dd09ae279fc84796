// Opening a mesh file named by a program path. The program writes its paths with
// Windows separators ("data\\bun_zipper.ply"); other hosts get them as '/'.
#include <filesystem>
#include <string>
#include <system_error>

#include "mesh/meshimport.h"

namespace {

std::string hostPath(const char *path) {
  std::string host(path);
  if (std::filesystem::path::preferred_separator != '\\')
    for (char &c : host)
      if (c == '\\') c = '/';
  return host;
}

}  // namespace

bool meshPathIsDirectory(const char *path) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::path(hostPath(path)), error);
}

// Some hosts open a directory as a stream that then reads nothing; it is no file.
FILE *openMeshFile(const char *path) {
  if (meshPathIsDirectory(path)) return nullptr;
  return std::fopen(hostPath(path).c_str(), "rb");
}
