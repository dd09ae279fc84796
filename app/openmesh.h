// Opening a mesh file the user names, on the command line at start-up or by
// dropping it on the main window, under the wait cursor. An opened file is named
// in the main window's caption with its size. A file that cannot be used shows one
// message box with the reason, and the program goes on with the mesh it had.
#pragma once

#include <windows.h>
#include <shellapi.h>

struct Renderer;

// Opens the command line's first argument, if there is one.
void openMeshFromCommandLine(HWND window, Renderer &renderer, const char *commandLine);

// Opens the first file of a drop, and finishes the drop. With no renderer (before
// start-up has succeeded) the drop is only finished.
void openDroppedMesh(HWND window, Renderer *renderer, HDROP drop);

// The frame loop drew a frame: a mesh opened before it has been drawn, so the wait
// cursor goes.
void meshFrameDrawn();
