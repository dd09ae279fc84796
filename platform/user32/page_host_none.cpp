// The desktop host has no page: every top-level window is an SDL window
// (window_host.cpp), and these calls do nothing.
#include "page_host.h"

namespace glintwork {

bool pageHost() { return false; }
void pageBeforeVideo() {}
bool pageCreate(Window &) { return true; }
void pagePlace(const Window &) {}
void pageShow(const Window &, bool) {}
void pageTitle(const Window &) {}
void pageDestroy(Window &) {}
void pagePresent(const Window &, SDL_Surface *) {}
bool pageWindowIs(const Window &, Uint32) { return false; }
void pageYield() {}

}  // namespace glintwork
