// A mesh the user opens while the program runs, a PLY file of their own: fitted to
// the view the camera frames, every polygon drawn whole as a fan of triangles, and
// 32-bit indices for more than 65,536 vertices where the device takes them. It
// sits after the catalogue in the Renderer's meshes, where key 9 finds it again.
#pragma once

#include <cstdint>
#include <string>

#include "render/renderer.h"

// The opened mesh's position in Renderer::meshes: after the eight of the catalogue.
constexpr int32_t openedMeshSlot = 8;

// Imports the file at `path` (a Windows path), puts it on the device in place of
// the mesh opened before, and selects it. False, with the renderer as it was and
// `reason` set to one line, when the file cannot be used: that it is not a regular
// file (a directory, a pipe, a device: refused before anything is read), why it
// does not import (plyinfo's line; a damaged body included, which never ends the
// process here) or what the device cannot draw.
// `size`, when given, receives the file's vertex and face counts.
struct OpenedMeshSize {
  int32_t vertices;
  int32_t faces;  // as the file counts them, before polygons become triangles
};
bool openUserMesh(Renderer &renderer, const wchar_t *path, std::string *reason,
                  OpenedMeshSize *size = nullptr);

// True once a mesh has been opened.
bool hasOpenedMesh(const Renderer &renderer);
