/* The Win32 subset Glintwork calls (USER32, KERNEL32), for non-Windows hosts.
 * Declarations written from the documented API; only what the program and its
 * platform layer use, plus what the real header gives every program of that subset:
 * the C library's string, memory and wide-character declarations, the memory macros
 * (ZeroMemory, CopyMemory...), TCHAR and TEXT, and GDI's RGB. Under a resource
 * compiler (RC_INVOKED) only the constants are visible, so a .rc file can include
 * this header. Left out: the min and max macros (NOMINMAX is as if defined), which
 * would break the C++ standard library's std::min and std::max. */
#ifndef GLINTWORK_WINDOWS_H
#define GLINTWORK_WINDOWS_H

#ifndef RC_INVOKED
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "windef.h"

/* ---- Memory, text and sizes every Win32 program takes for granted ------- */
#define RtlEqualMemory(Destination, Source, Length) (!memcmp((Destination), (Source), (Length)))
/* CopyMemory becomes memcpy, so its source and destination must not overlap; MoveMemory (memmove)
   handles overlapping ranges. FillMemory takes (Destination, Length, Fill) but passes them to
   memset as (Destination, Fill, Length). */
#define RtlCopyMemory(Destination, Source, Length) memcpy((Destination), (Source), (Length))
#define RtlMoveMemory(Destination, Source, Length) memmove((Destination), (Source), (Length))
#define RtlFillMemory(Destination, Length, Fill) memset((Destination), (Fill), (Length))
#define RtlZeroMemory(Destination, Length) memset((Destination), 0, (Length))
#define EqualMemory RtlEqualMemory
#define CopyMemory RtlCopyMemory
#define MoveMemory RtlMoveMemory
#define FillMemory RtlFillMemory
#define ZeroMemory RtlZeroMemory

/* Zeroes memory in a way the compiler may not leave out, even when the memory is
   not read again (passwords, keys). */
static inline PVOID SecureZeroMemory(PVOID ptr, SIZE_T cnt) {
  /* The volatile pointer makes each store a side effect the optimiser must keep, even when the
     memory is freed right after; a cnt of 0 writes nothing and still returns ptr. */
  volatile char *bytes = (volatile char *)ptr;
  while (cnt--) *bytes++ = 0;
  return ptr;
}

/* Casting to void counts as a use of the parameter, which silences unused-parameter warnings
   without generating code. */
#define UNREFERENCED_PARAMETER(P) ((void)(P))
/* Works only on a true array: given a pointer it divides the pointer's size by the element size
   without a compile error. For WCHAR name[MAX_PATH] it yields 260. */
#define ARRAYSIZE(A) (sizeof(A) / sizeof((A)[0]))
#define MAX_PATH 260

#ifdef UNICODE
/* With UNICODE, TCHAR is WCHAR and TEXT("x") becomes L"x"; without it both are plain char. */
typedef WCHAR TCHAR;
#define __TEXT(quote) L##quote
#else
typedef char TCHAR;
#define __TEXT(quote) quote
#endif
typedef TCHAR *LPTSTR, *PTSTR;
typedef const TCHAR *LPCTSTR, *PCTSTR;
/* TEXT goes through __TEXT because operands of ## are not macro-expanded, so a macro argument is
   expanded first and only then gets the L prefix pasted on. */
#define TEXT(quote) __TEXT(quote)

/* GDI colours */
typedef DWORD COLORREF;
/* Red goes in bits 0-7, green in 8-15 and blue in 16-23, with the top byte zero: RGB(255, 128, 0)
   is 0xFF | 0x8000 = 0x000080FF. Each argument is cut to a BYTE first, so RGB(256, 0, 0) is 0. */
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
/* These undo the packing by shifting and cutting to a BYTE: GetGValue(0x000080FF) takes the low
   word 0x80FF, shifts it right by 8 and gives 128. */
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
#endif

/* ---- Resources ---------------------------------------------------------- */
#ifndef RC_INVOKED
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
/* An integer resource ID travels as a pointer whose value is the ID cut to 16 bits:
   MAKEINTRESOURCEA(101) is the pointer value 0x65. */
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
/* Tells such IDs from name strings by checking that no bits lie above the low 16: (LPWSTR)101
   passes, and a string address above 0xFFFF fails. */
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
/* Class atoms use the same encoding, so WC_DIALOG below is the pointer value 0x8002. */
#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#ifdef UNICODE
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#else
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif
#endif

/* Resource types: numbers for the resource compiler, ordinals for C. */
#ifdef RC_INVOKED
#define GLINTWORK_RESOURCE_ORDINAL(i) i
#else
/* The resource compiler gets a bare number its syntax accepts, while C gets the pointer form the
   resource functions take: RT_RCDATA is 10 in a .rc file and the pointer value 10 in C. */
#define GLINTWORK_RESOURCE_ORDINAL(i) MAKEINTRESOURCE(i)
#endif
#define RT_CURSOR GLINTWORK_RESOURCE_ORDINAL(1)
#define RT_BITMAP GLINTWORK_RESOURCE_ORDINAL(2)
#define RT_ICON GLINTWORK_RESOURCE_ORDINAL(3)
#define RT_MENU GLINTWORK_RESOURCE_ORDINAL(4)
#define RT_DIALOG GLINTWORK_RESOURCE_ORDINAL(5)
#define RT_STRING GLINTWORK_RESOURCE_ORDINAL(6)
#define RT_RCDATA GLINTWORK_RESOURCE_ORDINAL(10)
#define RT_GROUP_CURSOR GLINTWORK_RESOURCE_ORDINAL(12)
#define RT_GROUP_ICON GLINTWORK_RESOURCE_ORDINAL(14)
#define RT_VERSION GLINTWORK_RESOURCE_ORDINAL(16)
#define RT_MANIFEST GLINTWORK_RESOURCE_ORDINAL(24)

/* The ID under RT_MANIFEST that Windows reads as an executable's manifest. */
#define CREATEPROCESS_MANIFEST_RESOURCE_ID 1

/* ---- Window styles ------------------------------------------------------ */
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
/* WS_CAPTION (0x00C00000) is WS_BORDER | WS_DLGFRAME, so (style & WS_CAPTION) != 0 is true for a
   border alone; compare the result with WS_CAPTION itself. */
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
/* These reuse the bits of WS_GROUP and WS_TABSTOP; which meaning applies depends on the kind of
   window the style is given to. */
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
/* Sums to 0x00CF0000: caption 0x00C00000, system menu 0x00080000, thick frame 0x00040000, and the
   two boxes 0x00030000. */
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
/* The creation-time form of DragAcceptFiles(window, TRUE) from shellapi.h: the window receives
   WM_DROPFILES. */
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)

/* This is INT_MIN. Given as x or width to CreateWindowExW, it lets the system choose the position
   or size. */
#define CW_USEDEFAULT ((int)0x80000000)

/* Dialog styles */
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_NOFAILCREATE 0x10L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x400L
#define DS_CENTER 0x800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
/* 0x40 | 0x08 = 0x48. */
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

/* Button styles, messages, states and notifications */
#define BS_PUSHBUTTON 0x00000000L
/* BS_PUSHBUTTON through BS_OWNERDRAW are values, not flags, so read them as style & BS_TYPEMASK
   and compare. For example, BS_AUTOCHECKBOX (3) shares its bits with both BS_DEFPUSHBUTTON and
   BS_CHECKBOX. */
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_PUSHBOX 0x0000000AL
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_RIGHTBUTTON BS_LEFTTEXT

/* These lie below WM_USER, in the range of system messages a button control handles itself. */
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5

/* BM_GETCHECK returns one of UNCHECKED, CHECKED and INDETERMINATE (0-2), and BM_GETSTATE adds the
   PUSHED and FOCUS bits on top of that value. */
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

/* These arrive in the high word of WM_COMMAND's WPARAM, with the control ID in the low word. */
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

/* Static styles */
#define SS_LEFT 0x00000000L
/* SS_LEFT through SS_LEFTNOWORDWRAP are values read through SS_TYPEMASK (0x1F); SS_NOPREFIX and
   SS_NOTIFY are flags above that mask. */
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L

/* ---- Messages ----------------------------------------------------------- */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
/* WM_KEYFIRST and WM_KEYLAST bound the keyboard messages, 0x0100-0x0109, for the filter range of
   GetMessageW and PeekMessageW. WM_MOUSEFIRST and WM_MOUSELAST do the same for the mouse, wheel
   included. */
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
/* Sent to a control's parent before the control draws; the parent may answer with the brush to
   paint its background. */
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_CAPTURECHANGED 0x0215
#define WM_DROPFILES 0x0233
/* Message numbers from WM_USER up are private to a window class; those from WM_APP up are free for
   the program to use among its own windows. */
#define WM_USER 0x0400
#define WM_APP 0x8000

/* WM_SIZE requests */
#define SIZE_RESTORED 0
/* These are the WPARAM of WM_SIZE; the new client width and height come in the low and high words
   of LPARAM. */
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

/* WM_ACTIVATE states */
#define WA_INACTIVE 0
/* This value comes in the low word of WM_ACTIVATE's WPARAM. */
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

/* WM_SYSCOMMAND requests */
#define SC_SIZE 0xF000
/* The system uses the low four bits of a WM_SYSCOMMAND WPARAM itself, so compare (wParam & 0xFFF0)
   with these values. */
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

/* Mouse key state flags in WPARAM */
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

/* WM_MOUSEWHEEL: key flags in the low word of WPARAM, the distance turned in the
   high word (a multiple or a fraction of WHEEL_DELTA, positive away from the user) */
#define WHEEL_DELTA 120

/* PeekMessage */
#define PM_NOREMOVE 0x0000
/* PM_REMOVE takes the message out of the queue; PM_NOREMOVE leaves it there for the next
   GetMessageW or PeekMessageW. */
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

/* ShowWindow */
#define SW_HIDE 0
/* Several names share a number: SW_NORMAL equals SW_SHOWNORMAL, and SW_MAXIMIZE equals
   SW_SHOWMAXIMIZED. */
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

/* GetWindow relations */
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

/* Window data indices. The pointer-sized ones exist in their GWL_ form only where
   pointers are 32 bits wide, as for 64-bit Windows: use the GWLP_ names. */
#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_USERDATA (-21)
#endif
/* These LONG-sized indices exist at every pointer width. Each GWLP_ index has the same number as
   its GWL_ twin, so -4 reaches the window procedure under either name. */
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_ID (-12)
/* GWLP_USERDATA is one pointer-sized slot per window, set aside for the program's own data. */
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)

/* Dialog window data (offsets into the dialog's extra bytes) and its class */
#define DWLP_MSGRESULT 0
/* Each slot follows the previous one: with 8-byte pointers the offsets are 0, 8 and 16, and with
   4-byte pointers they are 0, 4 and 8. */
#define DWLP_DLGPROC (DWLP_MSGRESULT + sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + sizeof(DLGPROC))
/* A class that serves as a dialog reserves at least this many bytes in cbWndExtra; 48 bytes is
   enough to hold all three DWLP_ slots, which end at 24 bytes at most. */
#define DLGWINDOWEXTRA 48
#define WC_DIALOG MAKEINTATOM(0x8002)

/* Message boxes */
#define MB_OK 0x00000000L
/* The buttons are values in the low nibble (MB_TYPEMASK) and the icons are values in the next
   nibble (MB_ICONMASK), so one of each can be ORed: MB_YESNO | MB_ICONQUESTION is 0x24. */
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L

/* MessageBoxW returns IDOK through IDNO to name the button pressed. IDC_STATIC marks controls that
   are not addressed by ID. */
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDC_STATIC (-1)

/* Stock icons and cursors */
#define IDI_APPLICATION GLINTWORK_RESOURCE_ORDINAL(32512)
/* IDI_ and IDC_ share numbers (32512 is both IDI_APPLICATION and IDC_ARROW) because LoadIconW and
   LoadCursorW search different resource types; with a NULL instance they name the stock images. */
#define IDI_HAND GLINTWORK_RESOURCE_ORDINAL(32513)
#define IDI_QUESTION GLINTWORK_RESOURCE_ORDINAL(32514)
#define IDI_EXCLAMATION GLINTWORK_RESOURCE_ORDINAL(32515)
#define IDI_ASTERISK GLINTWORK_RESOURCE_ORDINAL(32516)
#define IDI_WINLOGO GLINTWORK_RESOURCE_ORDINAL(32517)
#define IDC_ARROW GLINTWORK_RESOURCE_ORDINAL(32512)
#define IDC_IBEAM GLINTWORK_RESOURCE_ORDINAL(32513)
#define IDC_WAIT GLINTWORK_RESOURCE_ORDINAL(32514)
#define IDC_CROSS GLINTWORK_RESOURCE_ORDINAL(32515)
#define IDC_HAND GLINTWORK_RESOURCE_ORDINAL(32649)

/* System colours */
#define COLOR_SCROLLBAR 0
/* hbrBackground accepts (HBRUSH)(COLOR_WINDOW + 1); the +1 stops COLOR_SCROLLBAR (0) from reading
   as NULL. */
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNTEXT 18

/* Class styles */
#define CS_VREDRAW 0x0001
/* HREDRAW and VREDRAW repaint the whole client area when the width or the height changes. A class
   needs CS_DBLCLKS before its windows receive double-click messages. */
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_GLOBALCLASS 0x4000

/* ---- Virtual-key codes -------------------------------------------------- */
#define VK_LBUTTON 0x01
/* Letter and digit keys use their uppercase ASCII codes ('A' is 0x41, '0' is 0x30), so they need
   no VK_ name. */
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
/* VK_SHIFT, VK_CONTROL and VK_MENU (the Alt key) stand for either side; VK_LSHIFT through
   VK_RMENU, 0xA0-0xA5, name one side each. */
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
/* The keypad digits are consecutive, so the digit is vk - VK_NUMPAD0; the same holds for vk -
   VK_F1 + 1 with F1-F12. */
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
/* The character on a VK_OEM_ key depends on the keyboard layout; PLUS, COMMA, MINUS and PERIOD are
   the same on every layout. */
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

#ifndef RC_INVOKED

#ifdef __cplusplus
extern "C" {
#endif

/* RegisterClassExW returns a 16-bit class atom, with 0 for failure. */
typedef WORD ATOM;

/* GDI: a palette entry (D3DXSaveSurfaceToFileW takes a palette for indexed formats) */
typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;
/* A DLGPROC returns TRUE when it has handled the message and FALSE to let the dialog manager's
   default handling run; it sets any message result through DWLP_MSGRESULT. */
typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);

/* l goes in the low word: MAKEWPARAM(101, BN_CLICKED) is 0x00000065, the WM_COMMAND WPARAM of a
   click on control 101. */
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
/* The cast through short keeps coordinates left of or above the client area negative: a low word
   of 0xFFFB gives -5, where LOWORD alone gives 65531. */
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
/* Also signed: a high word of 0xFF88 is -120, one notch toward the user. */
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))
#define GET_KEYSTATE_WPARAM(wParam) (LOWORD(wParam))

typedef struct tagWNDCLASSEXW {
  /* Must be set to sizeof(WNDCLASSEXW) before the call to RegisterClassExW. */
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  /* These are extra bytes per class and per window, zero at creation, reached with non-negative
     offsets through GetWindowLongPtrW. */
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;

/* time is in milliseconds on the GetTickCount clock, and pt is in screen coordinates. */
typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

typedef struct tagCREATESTRUCTW {
  /* This is the last argument given to CreateWindowExW. WM_NCCREATE and WM_CREATE carry this
     structure in LPARAM, so this is where a window can first store its object in GWLP_USERDATA. */
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  /* The geometry comes in the order cy, cx, y, x, the reverse of CreateWindowExW's x, y, width and
     height. */
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

/* USER32: classes and windows */
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW *wc);
BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance);
/* Sends WM_NCCREATE and WM_CREATE before it returns; returns NULL on failure. */
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI IsWindow(HWND window);
BOOL WINAPI IsWindowVisible(HWND window);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI UpdateWindow(HWND window);
BOOL WINAPI InvalidateRect(HWND window, const RECT *rect, BOOL erase);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
/* Grows a wanted client rectangle into the window rectangle for the given styles, the size to pass
   to CreateWindowExW. */
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
HWND WINAPI GetParent(HWND window);
HWND WINAPI GetWindow(HWND window, UINT relation);
int WINAPI GetClassNameW(HWND window, LPWSTR buffer, int size);
int WINAPI GetDlgCtrlID(HWND window);
/* Returns the previous value. Since 0 can be both an old value and a failure, call SetLastError(0)
   first and check GetLastError afterwards. */
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);
LONG WINAPI GetWindowLongW(HWND window, int index);
BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int size);
LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/* When subclassing, call the old procedure got from GWLP_WNDPROC through this function, not
   through the pointer directly. */
LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus(void);
/* While a window holds the capture, mouse messages go to it even outside its area, until
   ReleaseCapture; it then receives WM_CAPTURECHANGED. */
HWND WINAPI SetCapture(HWND window);
BOOL WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND window);

/* USER32: the message queue */
BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
/* Returns 0 for WM_QUIT and -1 on error, so keep the loop running only while the result is greater
   than 0. */
BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL WINAPI TranslateMessage(const MSG *msg);
LRESULT WINAPI DispatchMessageW(const MSG *msg);
/* PostMessageW queues the message and returns at once; SendMessageW calls the window procedure and
   returns its result. */
BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/* Queues WM_QUIT with exitCode in its WPARAM. */
void WINAPI PostQuitMessage(int exitCode);

/* USER32: message boxes and dialogs */
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
/* Creates a modeless dialog; param reaches the DLGPROC as the LPARAM of WM_INITDIALOG. */
HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND WINAPI GetDlgItem(HWND dialog, int id);
LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
#define CreateDialogW(instance, name, owner, proc) CreateDialogParamW(instance, name, owner, proc, 0L)
#define CreateWindowW(className, windowName, style, x, y, width, height, parent, menu, instance, param) \
  CreateWindowExW(0L, className, windowName, style, x, y, width, height, parent, menu, instance, param)

/* KERNEL32 */
HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
/* Elapsed seconds are (end - start) / frequency over QuadPart: 3,000,000 counts at 10,000,000 per
   second is 0.3 s. */
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *frequency);
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *count);
/* The chain is FindResourceW, then LoadResource, then LockResource, with SizeofResource giving the
   byte count. The data lives in the loaded module and is not freed. */
HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL data);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
/* The value is per thread, so read it right after the call that failed. */
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);
/* Milliseconds since start, wrapping after about 49.7 days; a difference taken in DWORD arithmetic
   stays correct across the wrap. */
DWORD WINAPI GetTickCount(void);
void WINAPI Sleep(DWORD milliseconds);
/* Code pages: this host's ANSI code page is UTF-8, so CP_ACP and CP_UTF8 convert alike. */
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int textBytes, LPWSTR wide, int wideCount);
/* With an output size of 0, both functions return the size needed, counting the terminator when
   the input count is -1; call them once to size the buffer and again to fill it. */
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR text, int textBytes,
                               LPCSTR defaultChar, LPBOOL usedDefaultChar);
#define CP_ACP 0
#define CP_UTF8 65001
/* These flags make ill-formed input fail with ERROR_NO_UNICODE_TRANSLATION; without them, such
   input becomes U+FFFD. */
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080

/* These are the values GetLastError reports; the conversions above set ERROR_INSUFFICIENT_BUFFER
   when the output is too small. */
#define ERROR_SUCCESS 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

/* The program's entry point, called by the layer's main(). */
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

#ifdef __cplusplus
}
#endif

/* The generic names a Unicode build maps to the W functions. */
#ifdef UNICODE
#define WNDCLASSEX WNDCLASSEXW
/* Under UNICODE, the generic names resolve to the W functions and structures. */
#define CREATESTRUCT CREATESTRUCTW
#define RegisterClassEx RegisterClassExW
#define UnregisterClass UnregisterClassW
#define CreateWindowEx CreateWindowExW
#define CreateWindow CreateWindowW
#define SetWindowLongPtr SetWindowLongPtrW
#define GetWindowLongPtr GetWindowLongPtrW
#define SetWindowLong SetWindowLongW
#define GetWindowLong GetWindowLongW
#define SetWindowText SetWindowTextW
#define GetWindowText GetWindowTextW
#define DefWindowProc DefWindowProcW
#define CallWindowProc CallWindowProcW
#define LoadIcon LoadIconW
#define LoadCursor LoadCursorW
#define PeekMessage PeekMessageW
#define GetMessage GetMessageW
#define DispatchMessage DispatchMessageW
#define PostMessage PostMessageW
#define SendMessage SendMessageW
#define MessageBox MessageBoxW
#define CreateDialogParam CreateDialogParamW
#define CreateDialog CreateDialogW
#define DefDlgProc DefDlgProcW
#define SendDlgItemMessage SendDlgItemMessageW
#define GetModuleHandle GetModuleHandleW
#define GetClassName GetClassNameW
#define FindResource FindResourceW
#endif

#endif /* RC_INVOKED */

#endif
