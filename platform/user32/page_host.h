// The browser host's page: on a WebAssembly build each top-level window is an
// element of the page, a frame placed at the window's rectangle with a caption bar
// and, at the client area, a canvas. A window the layer draws (dialogs, message
// boxes) gets a 2D canvas that its painted surface is copied into; the window that
// carries the GL context keeps the canvas SDL made for it, moved into its frame.
// The page's mouse input for the 2D canvases arrives as SDL events with the
// window's page id, so the queue treats both kinds alike; keys come through SDL.
//
// On the desktop host (SDL windows) there is no page: pageHost() is false and the
// other calls do nothing.
#pragma once

#include "user32_internal.h"

#include <SDL.h>

namespace glintwork {

// True on the browser host.
bool pageHost();
// Hints SDL needs before its video starts (the element that takes the keys).
void pageBeforeVideo();
// Makes the window's page element (hidden, like the window). For a window with an
// SDL window its canvas moves into the frame. False, with a diagnostic, when the
// page refuses.
bool pageCreate(Window &window);
// Moves and sizes the element to the window's rectangle.
void pagePlace(const Window &window);
void pageShow(const Window &window, bool show);
void pageTitle(const Window &window);
void pageDestroy(Window &window);
// Copies a layer-drawn window's painted client area into its canvas.
void pagePresent(const Window &window, SDL_Surface *canvas);
// The window whose page element has this id (the windowID of its SDL events).
bool pageWindowIs(const Window &window, Uint32 id);
// An idle caller gives the browser its turn, until the page's next animation
// frame in a browser (the frame loop's empty-queue poll).
void pageYield();

}  // namespace glintwork
