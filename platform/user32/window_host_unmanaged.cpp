// Where no window manager frames the windows (the browser's page): nothing is
// told to a manager and no frame comes back, so every window keeps the Win32
// arithmetic of its non-client area (window_host_x11.h names these calls).
#include "window_host_x11.h"

namespace glintwork {

void installXErrorPolicy() {}
bool windowManagerRuns(SDL_Window *) { return false; }
void describeToManager(SDL_Window *, const ManagerHints &) {}
bool managerFrameExtents(SDL_Window *, bool, int, FrameExtents &) { return false; }
void placeManagedFrame(SDL_Window *, int, int) {}

}  // namespace glintwork
