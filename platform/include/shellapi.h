/* The shell subset Glintwork calls (SHELL32): files dropped on a window, for
 * non-Windows hosts. Declarations written from the documented API. A window that
 * accepts files (DragAcceptFiles) gets WM_DROPFILES with an HDROP in WPARAM; the
 * receiver reads the names with DragQueryFileW and frees the handle with
 * DragFinish. Left out: the ANSI functions, DragQueryPoint, ShellExecute and the
 * rest of the shell. */
#ifndef GLINTWORK_SHELLAPI_H
#define GLINTWORK_SHELLAPI_H

#include "windows.h"

DECLARE_HANDLE(HDROP);

#ifdef __cplusplus
extern "C" {
#endif

void WINAPI DragAcceptFiles(HWND window, BOOL accept);
UINT WINAPI DragQueryFileW(HDROP drop, UINT file, LPWSTR name, UINT nameCount);
void WINAPI DragFinish(HDROP drop);

#ifdef __cplusplus
}
#endif

#ifdef UNICODE
#define DragQueryFile DragQueryFileW
#endif

#endif
