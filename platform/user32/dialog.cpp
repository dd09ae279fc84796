// USER32 dialogs: modeless dialogs built from RT_DIALOG resources (read by
// dialog_template.cpp), the dialog class and its default processing, and the
// control lookups. Dialog units become pixels through the dialog font's
// metrics (font.cpp): for "MS Shell Dlg" 8 pt at 96 DPI base units of 6 x 13 px,
// as on Windows, so layouts keep their Windows geometry. Left out: modal
// dialogs (DialogBox*), dialog menus, keyboard navigation (IsDialogMessage),
// default push buttons, DS_CENTER.
#include "user32_internal.h"
#include "dialog_template.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace glintwork {

namespace {

// The product is 64-bit, so value*numerator cannot overflow int. For example, 25 dialog units with
// base cx 6 give 150, then (150+2)/4 = 38 px; -25 gives -38. Callers pass 4 or 8 as the
// denominator.
int mulDiv(int value, int numerator, int denominator) {
  long long v = static_cast<long long>(value) * numerator;
  // Rounds half away from zero, like MulDiv.
  return static_cast<int>(v >= 0 ? (v + denominator / 2) / denominator
                                 : -((-v + denominator / 2) / denominator));
}

// The first visible, enabled control with WS_TABSTOP, in z-order (the template's order).
HWND firstTabStop(const Window &dialog) {
  for (HWND c : dialog.children) {
    Window *cw = findWindow(c);
    // One mask tests three bits at once: WS_TABSTOP and WS_VISIBLE must be set and WS_DISABLED
    // clear.
    if (cw && (cw->style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE)) return c;
  }
  return nullptr;
}

// This reads the slot that CreateDialogParamW fills. The slot exists because the dialog class
// reserves DLGWINDOWEXTRA bytes.
LPARAM dialogProcSlot(Window &w) {
  return static_cast<LPARAM>(GetWindowLongPtrW(w.handle, static_cast<int>(DWLP_DLGPROC)));
}

// What the dialog manager does when the dialog procedure leaves a message.
LRESULT defaultDialogProcessing(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = findWindow(h);
  if (!w) return 0;
  switch (message) {
    case WM_CLOSE: {
      // The close box cancels; it does not close the dialog. It clicks the
      // IDCANCEL control, if there is one, and does nothing while it is disabled
      // (where Windows beeps).
      HWND cancel = GetDlgItem(h, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      // The command is posted, not sent, so the dialog procedure sees it after WM_CLOSE returns.
      // With no IDCANCEL control, cancel is null, and the command is still posted with lParam 0.
      postMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_SETFOCUS: {
      // The focus goes on to the control that had it when the dialog lost it (once:
      // the dialog forgets it), else to the first tab stop.
      HWND target = nullptr;
      // The remembered control must still exist and still lie under the dialog, since it may have
      // been destroyed or moved since the dialog lost focus.
      if (w->lastFocus && findWindow(w->lastFocus) && isDescendant(h, w->lastFocus)) target = w->lastFocus;
      w->lastFocus = nullptr;
      if (!target) target = firstTabStop(*w);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    // These belong to the dialog procedure; when it leaves them unhandled, the answer is 0.
    case WM_INITDIALOG:
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL: return 0;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

// The class procedure routes every message of a #32770 window through DefDlgProcW, so the stored
// DLGPROC sees it first.
LRESULT CALLBACK dialogWindowProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProcW(h, message, wParam, lParam);
}

}  // namespace

void registerDialogClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = dialogWindowProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = L"#32770";
  // DLGWINDOWEXTRA gives room for the DWLP_MSGRESULT and DWLP_DLGPROC slots. The fixed atom is
  // what MapDialogRect compares against.
  registerSystemClass(wc, ControlOps{}, kDialogClassAtom);
}

}  // namespace glintwork

using namespace glintwork;

extern "C" {

LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  GW_TRACE(Module::User32, "DefDlgProcW", "%p 0x%04x", static_cast<void *>(dialog), message);
  CallScope scope;
  Window *w = findWindow(dialog);
  if (!w) return 0;
  auto proc = reinterpret_cast<DLGPROC>(dialogProcSlot(*w));
  if (proc) {
    // DWLP_MSGRESULT is cleared before each call, so a handled message whose procedure set no
    // result returns 0 rather than the previous message's value.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc(dialog, message, wParam, lParam);
    // The procedure may have destroyed the dialog. In that case its raw return value is passed
    // back, and nothing more is read from the window.
    w = findWindow(dialog);
    if (!w) return handled;
    if (handled) {
      // These return their value directly; the others through DWLP_MSGRESULT.
      if (message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC))
        return handled;
      return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
    }
  }
  // Reached when there is no procedure or it returned 0 (unhandled).
  return defaultDialogProcessing(dialog, message, wParam, lParam);
}

// The steps run in order: find and parse the RT_DIALOG template, pick the font, create the hidden
// dialog window, store the procedure, create the controls in template order, send WM_INITDIALOG,
// then focus and show. Any of these steps can run program code that destroys the dialog, so
// findWindow is checked after each one, and the result is null if the dialog is gone.
HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                               LPARAM param) {
  GW_TRACE(Module::User32, "CreateDialogParamW", "template %s owner %p", nameForMessage(templateName).c_str(),
           static_cast<void *>(owner));
  CallScope scope;
  registerUser32Classes();
  // A null owner is allowed, and the dialog is then placed from the screen origin. A given owner
  // must be a live window.
  if (owner && !checkWindow(owner, "CreateDialogParamW")) return nullptr;
  HRSRC res = FindResourceW(instance, templateName, RT_DIALOG);
  if (!res) {
    diag(Module::User32, "CreateDialogParamW", "no dialog template %s", nameForMessage(templateName).c_str());
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto *bytes = static_cast<const unsigned char *>(LockResource(LoadResource(instance, res)));
  DWORD size = SizeofResource(instance, res);
  std::optional<DialogTemplate> t = parseDialogTemplate(bytes, size);
  if (!t) {
    diag(Module::User32, "CreateDialogParamW", "malformed dialog template %s",
         nameForMessage(templateName).c_str());
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }

  Font *font = nullptr;
  // The template's point size counts only with DS_SETFONT or DS_SHELLFONT and a positive size. If
  // dialogFont yields nothing, the 8 pt font is used.
  if ((t->style & (DS_SETFONT | DS_SHELLFONT)) && t->pointSize > 0) font = dialogFont(t->pointSize);
  if (!font) font = dialogFont(8);
  SIZE base = dialogBaseUnits(font);
  // A horizontal dialog unit is a quarter of base cx, and a vertical one an eighth of base cy.
  // With base units of 6 x 13, a template of 200 x 100 becomes 300 x 163 px, since (1300+4)/8 =
  // 163.
  auto px = [&](int du) { return mulDiv(du, base.cx, 4); };
  auto py = [&](int du) { return mulDiv(du, base.cy, 8); };

  RECT outer{0, 0, px(t->cx), py(t->cy)};
  // The template gives the client size. AdjustWindowRectEx grows it to the frame's outer size and
  // leaves outer.left and outer.top negative, which shifts x and y so the client area lands at the
  // template's position.
  AdjustWindowRectEx(&outer, t->style, FALSE, t->exStyle);
  POINT origin{0, 0};
  if (Window *o = findWindow(owner)) origin = clientOriginOnScreen(*o);
  int x = origin.x + px(t->x) + outer.left, y = origin.y + py(t->y) + outer.top;

  LPCWSTR cls = WC_DIALOG;
  if (!t->className.empty())
    cls = t->className.c_str();
  else if (t->classOrdinal)
    cls = MAKEINTATOM(t->classOrdinal);
  // The window is created hidden, so the controls and WM_INITDIALOG come before it is first drawn.
  // It is shown only if the template asked for WS_VISIBLE.
  DWORD style = t->style & ~static_cast<DWORD>(WS_VISIBLE);
  HWND dialog = CreateWindowExW(t->exStyle, cls, t->title.c_str(), style, x, y, outer.right - outer.left,
                                outer.bottom - outer.top, owner, nullptr, instance, nullptr);
  if (!dialog) {
    diag(Module::User32, "CreateDialogParamW", "the dialog window could not be created");
    return nullptr;
  }
  setFontFor(dialog, font);
  // The procedure is stored only after creation, so the creation messages find no DLGPROC in
  // DefDlgProcW and get default processing.
  SetWindowLongPtrW(dialog, static_cast<int>(DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(proc));

  HWND tabStop = nullptr;
  for (const DialogItem &item : t->items) {
    // An ordinal that ordinalClassName does not know yields null, and the whole dialog is torn
    // down.
    LPCWSTR itemClass = item.className.empty() ? ordinalClassName(item.classOrdinal) : item.className.c_str();
    if (!itemClass) {
      diag(Module::User32, "CreateDialogParamW", "control %d has the unknown class ordinal 0x%04x",
           static_cast<int>(item.id), item.classOrdinal);
      DestroyWindow(dialog);
      return nullptr;
    }
    HWND control = CreateWindowExW(item.exStyle, itemClass, item.text.c_str(), item.style | WS_CHILD,
                                   px(item.x), py(item.y), px(item.cx), py(item.cy), dialog,
                                   reinterpret_cast<HMENU>(static_cast<LONG_PTR>(static_cast<int>(item.id))),
                                   instance, nullptr);
    if (!findWindow(dialog)) return nullptr;
    if (!control) {
      diag(Module::User32, "CreateDialogParamW", "control %d of class %s could not be created",
           static_cast<int>(item.id), nameForMessage(itemClass).c_str());
      DestroyWindow(dialog);
      return nullptr;
    }
    setFontFor(control, font);
    // This takes the first template item with WS_TABSTOP in its style, without firstTabStop's
    // visibility and enabled checks.
    if (!tabStop && (item.style & WS_TABSTOP)) tabStop = control;
  }

  // wParam is the control proposed for focus. A nonzero result asks for that focus to be set.
  LRESULT focusDefault = sendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(tabStop), param);
  if (!findWindow(dialog)) return nullptr;
  if (focusDefault && tabStop && findWindow(tabStop)) SetFocus(tabStop);
  if (!findWindow(dialog)) return nullptr;
  if (t->style & WS_VISIBLE) ShowWindow(dialog, SW_SHOWNORMAL);
  invalidate(dialog);
  return findWindow(dialog) ? dialog : nullptr;
}

// Only direct children are searched, and the first with the ID wins. A miss sets
// ERROR_CONTROL_ID_NOT_FOUND without a diagnostic.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
  GW_TRACE(Module::User32, "GetDlgItem", "%p %d", static_cast<void *>(dialog), id);
  Window *w = checkWindow(dialog, "GetDlgItem");
  if (!w) return nullptr;
  for (HWND c : w->children) {
    Window *cw = findWindow(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  GW_TRACE(Module::User32, "SendDlgItemMessageW", "%p %d 0x%04x", static_cast<void *>(dialog), id, message);
  if (!checkWindow(dialog, "SendDlgItemMessageW")) return 0;
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    diag(Module::User32, "SendDlgItemMessageW", "no control %d in dialog %p", id,
         static_cast<void *>(dialog));
    return 0;
  }
  return SendMessageW(control, message, wParam, lParam);
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  GW_TRACE(Module::User32, "CheckDlgButton", "%p %d %u", static_cast<void *>(dialog), id, check);
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  // The result is TRUE whenever the control exists, whatever the control does with BM_SETCHECK.
  SendMessageW(control, BM_SETCHECK, check, 0);
  return TRUE;
}

// Dialog units to pixels through the dialog font's base units, as the template's
// controls were placed.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  GW_TRACE(Module::User32, "MapDialogRect", "%p", static_cast<void *>(dialog));
  Window *w = checkWindow(dialog, "MapDialogRect");
  if (!w) return FALSE;
  // Only windows of the dialog class qualify, by atom, so a dialog created with a template-named
  // class fails here.
  if (w->windowClass->atom != kDialogClassAtom) {
    diag(Module::User32, "MapDialogRect", "window %p is not a dialog", static_cast<void *>(dialog));
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!rect) {
    diag(Module::User32, "MapDialogRect", "null rectangle");
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // These are the same base units CreateDialogParamW used. For example, {0,0,50,14} with 6 x 13
  // becomes {0,0,75,23}, since (182+4)/8 = 23.
  SIZE base = dialogBaseUnits(fontFor(*w));
  rect->left = mulDiv(rect->left, base.cx, 4);
  rect->right = mulDiv(rect->right, base.cx, 4);
  rect->top = mulDiv(rect->top, base.cy, 8);
  rect->bottom = mulDiv(rect->bottom, base.cy, 8);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  GW_TRACE(Module::User32, "IsDlgButtonChecked", "%p %d", static_cast<void *>(dialog), id);
  HWND control = GetDlgItem(dialog, id);
  // A missing control returns 0, which cannot be told apart from an unchecked button.
  if (!control) return 0;
  return static_cast<UINT>(SendMessageW(control, BM_GETCHECK, 0, 0));
}

}  // extern "C"
