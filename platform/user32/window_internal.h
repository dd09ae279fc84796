// What the window files of user32 share beyond user32_internal.h: adding and
// retiring records in the handle table, the insets of any window, the placement
// steps of creation and MoveWindow, the host window behind a top-level window, and
// the focus and capture clean-up when windows go.
#pragma once

#include "user32_internal.h"

#include <memory>

namespace glintwork {

// ---- The handle table (window_table.cpp) ----------------------------------

// A fresh handle; handles are never reused, so a stale one stays invalid.
HWND newHandle();
// Makes a record live under its handle, last in creation order.
void insertWindow(std::unique_ptr<Window> record);
// Takes a destroyed window out of the table: the focus, capture, its parent's
// child list, dialogs' remembered focus, its queued messages and its SDL window
// forget it, and the record waits for the outermost call to end.
void releaseRecord(HWND window);

// ---- Geometry (geometry.cpp) ----------------------------------------------

// Distances from a window's outer edge to its client area: the frame of a
// top-level window, border and client edge of a child.
RECT insetsOf(const Window &window);
// Where a top-level window whose position is CW_USEDEFAULT goes: a cascade from (64, 64).
POINT defaultPosition();
// WM_SIZE with the client size, then WM_MOVE with the client origin.
void sendSizeAndMove(HWND window);

// ---- Host windows (window_host.cpp) ---------------------------------------

// Creates the hidden SDL window behind a top-level window, sized to its client
// area; false (with a diagnostic) when SDL cannot.
bool createHostWindow(Window &window);
// Moves and sizes a top-level window's SDL window to its client area.
void applyTopLevelGeometry(Window &window);
// Gives a top-level window's SDL window the window's text as its title.
void applyTopLevelTitle(Window &window);

// ---- Focus and capture (focus.cpp) ----------------------------------------

// The focus and the capture let go of a window whose record goes.
void forgetFocusAndCapture(HWND window);
// The focus and the capture let go of a window and its descendants, which are
// being destroyed; no message is sent.
void dropFocusAndCaptureWithin(HWND window);

}  // namespace glintwork
