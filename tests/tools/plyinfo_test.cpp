// plyinfo's lines for files the import takes from the other name of the index
// list, for a directory given as a file, for files that open as the user's mesh
// but not as a catalogue mesh, and for files that never end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int status;
  std::string out;
};

// Runs the tool through the shell with stderr merged into out; the status is the exit code, or -1
// if the tool did not exit normally.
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
  // A directory whose name looks like a mesh file.
  fs::create_directories(dir / "folder.ply");
  const std::string head =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
      "property float z\nelement face 1\n";
  // The index list is named "vertex_index" instead of "vertex_indices".
  std::ofstream(dir / "other.ply") << head << "property list uchar int vertex_index\nend_header\n"
                                   << "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
  // The face element has only a scalar flags property and no index list at all.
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
  // The refusal comes before the tool prints any warning.
  EXPECT_EQ(none.out.find("Warning"), std::string::npos) << "refused before any selection: " << none.out;

  ToolRun folder = plyinfo((dir / "folder.ply").string());
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.out.find("  does not import: the file cannot be opened: it is a directory\n"),
            std::string::npos)
      << folder.out;
  fs::remove_all(dir);
}

// Both verdicts, the user's mesh last: the line the program's box gives.
TEST(PlyInfo, SaysWhetherAFileImportsAsACatalogueMeshAndWhetherItOpensAsTheUsers) {
  fs::path dir = fs::temp_directory_path() / "glintwork_plyinfo_kinds";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // 70000 is above the 65536 vertices that 16-bit indices can address.
  const int32_t n = 70000;
  {
    std::ofstream large(dir / "large.ply", std::ios::binary);
    large << "ply\nformat binary_little_endian 1.0\nelement vertex " << n
          << "\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
             "property list uchar int vertex_indices\nend_header\n";
    // Each vertex is three 4-byte floats, 12 bytes in all.
    for (int32_t i = 0; i < n; ++i) {
      const float v[3] = {static_cast<float>(i), static_cast<float>(i % 7), 0.0f};
      large.write(reinterpret_cast<const char *>(v), sizeof v);
    }
    // First, last and middle vertices: 0, 69999 and 35000, the last two beyond 16-bit reach.
    const int32_t face[3] = {0, n - 1, n / 2};
    // The list's uchar count, 3, ahead of the three int indices.
    large.put(3);
    large.write(reinterpret_cast<const char *>(face), sizeof face);
  }
  // A valid file with no faces: it imports, but there is nothing to draw.
  std::ofstream(dir / "flat.ply") << "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                     "property float y\nproperty float z\nelement face 0\n"
                                     "property list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n";

  ToolRun large = plyinfo((dir / "large.ply").string());
  EXPECT_EQ(large.status, 1) << large.out;
  // Both verdicts, in this order, as adjacent lines.
  EXPECT_NE(large.out.find("  does not import: 70000 vertices, more than the 65536 that 16-bit indices reach\n"
                           "  opens as the user's mesh: 70000 vertices, 1 faces, 32-bit indices\n"),
            std::string::npos)
      << large.out;

  ToolRun flat = plyinfo((dir / "flat.ply").string());
  EXPECT_EQ(flat.status, 0) << flat.out;
  EXPECT_NE(flat.out.find("  imports: 3 vertices, 0 faces\n"
                          "  does not open as the user's mesh: the mesh has no faces to draw\n"),
            std::string::npos)
      << flat.out;
  fs::remove_all(dir);
}

// A device, or a file of zeros as large as a disk holds, is refused at once
// instead of being read to its end (or forever).
TEST(PlyInfo, RefusesFilesThatNeverEndAHeader) {
  fs::path dir = fs::temp_directory_path() / "glintwork_plyinfo_endless";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Writes the start, then grows the file to 2^32 bytes plus the start, so no header end appears
  // within the first 1048576 bytes.
  auto sparse = [&](const char *name, const std::string &start) {
    fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << start;
    fs::resize_file(path, (uintmax_t{1} << 32) + start.size());  // a hole, where the file system allows
    return path.string();
  };
  struct Case {
    std::string path;
    const char *reason;
  };
  // /dev/zero is refused as not a regular file before anything is read; the sparse files are
  // refused by the header limit.
  const Case cases[] = {
      {"/dev/zero", "the file is not a regular file"},
      {sparse("zeros.ply", ""), "ply_open_header: the header has not ended within its first 1048576 bytes"},
      {sparse("ply-zeros.ply", "ply\n"),
       "ply_open_header: the header has not ended within its first 1048576 bytes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    ToolRun run = plyinfo(c.path);
    EXPECT_EQ(run.status, 1);
    // Both verdicts must carry the same reason.
    EXPECT_NE(run.out.find(std::string("  does not import: ") + c.reason + "\n  does not open as the user's mesh: " +
                           c.reason + "\n"),
              std::string::npos)
        << run.out;
  }
  fs::remove_all(dir);
}

}  // namespace
