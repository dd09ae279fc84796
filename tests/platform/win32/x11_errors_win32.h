// The Win32 half of x11_errors_layer_test.cpp, kept apart so that Xlib's names and
// the Win32 headers' never meet in one file.
#pragma once

// Creates a window through the layer, which starts its video on the display.
bool startLayerVideoWithAWindow();
