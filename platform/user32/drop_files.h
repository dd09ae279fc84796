// The block an HDROP stands for on this layer, shared by user32 (which makes one
// when files are dropped on a window) and shell32 (DragQueryFileW reads it,
// DragFinish frees it). Its layout is the DROPFILES record Windows documents: the
// offset of the names, the drop point in the receiver's client coordinates, the
// non-client flag, the wide-character flag; then the names, each null-terminated,
// and one more null.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct SDL_DropEvent;

struct DropFilesHeader {
  DWORD pFiles;  // byte offset of the first name from the start of the block
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};

namespace glintwork {

// A new block with `names` (wide) dropped at `point`; live until freeDropBlock.
void *newDropBlock(const std::vector<std::wstring> &names, POINT point);
// True for a block newDropBlock made and freeDropBlock has not yet freed.
bool isDropBlock(const void *block);
void freeDropBlock(void *block);

// One SDL drop event: the files of one drop (SDL_DROPBEGIN, SDL_DROPFILE...,
// SDL_DROPCOMPLETE) become one WM_DROPFILES, posted to the window under the drop
// or the nearest ancestor that accepts files (WS_EX_ACCEPTFILES); a drop no
// window accepts is discarded. Frees the event's file name.
void pumpDrop(const SDL_DropEvent &event);

}  // namespace glintwork
