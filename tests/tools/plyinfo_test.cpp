// plyinfo's lines for files the import takes from the other name of the index
// list, and for a directory given as a file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int status;
  std::string out;
};

ToolRun plyinfo(const std::string &arguments) {
  std::string command = std::string(GLINTWORK_PLYINFO) + " " + arguments + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  ToolRun run{-1, ""};
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(PlyInfo, SaysWhichListTheIndicesCameFromAndThatADirectoryIsNoFile) {
  fs::path dir = fs::temp_directory_path() / "glintwork_plyinfo_names";
  fs::remove_all(dir);
  fs::create_directories(dir / "folder.ply");
  const std::string head =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
      "property float z\nelement face 1\n";
  std::ofstream(dir / "other.ply") << head << "property list uchar int vertex_index\nend_header\n"
                                   << "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
  std::ofstream(dir / "none.ply") << head << "property uchar flags\nend_header\n0 0 0\n1 0 0\n0 1 0\n7\n";

  ToolRun other = plyinfo((dir / "other.ply").string());
  EXPECT_EQ(other.status, 0) << other.out;
  EXPECT_NE(other.out.find("  imports: 3 vertices, 1 faces (indices from \"vertex_index\")\n"),
            std::string::npos)
      << other.out;

  ToolRun none = plyinfo((dir / "none.ply").string());
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(
      none.out.find(
          "  does not import: the \"face\" element has no \"vertex_indices\" (or \"vertex_index\") list\n"),
      std::string::npos)
      << none.out;
  EXPECT_EQ(none.out.find("Warning"), std::string::npos) << "refused before any selection: " << none.out;

  ToolRun folder = plyinfo((dir / "folder.ply").string());
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.out.find("  does not import: the file cannot be opened: it is a directory\n"),
            std::string::npos)
      << folder.out;
  fs::remove_all(dir);
}

}  // namespace
