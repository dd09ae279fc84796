// What the main window does with the view keys and the mouse: F5 rebuilds the
// shaders, F12 saves a picture, Home brings the camera back, a left-button drag
// turns it about the mesh and the wheel moves it nearer or farther.
#pragma once

#include <windows.h>

struct Renderer;

// A released key: F5, F12 and Home act; others are left alone.
void viewKeyReleased(HWND window, Renderer &renderer, WPARAM key);

// WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP and WM_MOUSEWHEEL; true when handled
// (the procedure then returns 0), false for any other message.
bool viewMouse(HWND window, Renderer &renderer, UINT message, WPARAM wParam, LPARAM lParam);
