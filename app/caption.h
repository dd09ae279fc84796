// The main window's caption: the program's title while a catalogue mesh is shown,
// the opened file's name and size while the user's mesh is, and behind either a
// short status while the last automatic shader build has failed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The main window's title.
extern const wchar_t *const mainWindowTitle;

// "bunny.ply — 35,947 vertices, 69,451 faces": the file's name without its folders
// (either separator), the counts grouped by thousands.
std::wstring openedMeshCaption(const std::string &path, int64_t vertices, int64_t faces);

// The status a failed build shows: the first line of its messages that names an
// error (else the first line), the source's folders left out, cut short with "…".
std::wstring shaderStatus(const std::string &messages);

// The mesh the window now shows: the opened file's caption for the user's mesh
// (once one was opened), the title for every other.
void captionFollowsMesh(HWND window, int32_t currentMesh);

// A file was opened and is shown: its caption from now on, whenever it is shown.
void captionMeshOpened(HWND window, const std::wstring &caption);

// The status behind the caption; an empty one takes it away.
void captionShaderStatus(HWND window, const std::wstring &status);
