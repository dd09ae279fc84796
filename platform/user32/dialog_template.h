// A dialog template (an RT_DIALOG resource) as user32 reads it: DLGTEMPLATEEX or the
// older DLGTEMPLATE with its items, and the predefined control classes an item
// names by ordinal. CreateDialogParamW (dialog.cpp) builds the dialog from it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace glintwork {

struct DialogItem {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  WORD classOrdinal = 0;
  std::wstring className;
  std::wstring text;
};

struct DialogTemplate {
  bool extended = false;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::wstring className;  // empty: the dialog class
  WORD classOrdinal = 0;
  std::wstring title;
  WORD pointSize = 0;
  std::wstring typeface;
  std::vector<DialogItem> items;
};

// The template in `data`, or nothing when it is malformed.
std::optional<DialogTemplate> parseDialogTemplate(const unsigned char *data, size_t size);

// The predefined classes a template names by ordinal ("Button" for 0x0080, ...);
// null for an ordinal that names none.
LPCWSTR ordinalClassName(WORD ordinal);

}  // namespace glintwork
