// USER32's message queue, one thread: posted messages, the quit flag, WM_PAINT for
// windows that need painting, and the calls that read, translate and dispatch
// them. Every read first pumps SDL's events in as input (input.cpp). Left out:
// timers, sent messages from other threads, hooks, WM_CHAR for anything but the
// plain ASCII keys.
#include "user32_internal.h"
#include "page_host.h"

#include <sched.h>
#include <SDL.h>

#include <algorithm>
#include <deque>

namespace glintwork {

namespace {

std::deque<MSG> &queue() {
  static std::deque<MSG> q;
  return q;
}

bool quitPosted = false;
int quitCode = 0;

bool inRange(UINT message, UINT low, UINT high) {
  if (low == 0 && high == 0) return true;
  return message >= low && message <= high;
}

bool forWindow(HWND filter, HWND target) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return target == nullptr;
  return target && isDescendant(filter, target);
}

}  // namespace

void postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  int x = 0, y = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GetGlobalMouseState(&x, &y);
  m.pt = POINT{x, y};
  queue().push_back(m);
}

bool buttonMessageQueued() {
  return std::any_of(queue().begin(), queue().end(), [](const MSG &m) {
    return m.message >= WM_LBUTTONDOWN && m.message <= WM_MBUTTONDBLCLK;
  });
}

void dropMessagesFor(HWND window) {
  auto &q = queue();
  q.erase(std::remove_if(q.begin(), q.end(), [window](const MSG &m) { return m.hwnd == window; }), q.end());
}

}  // namespace glintwork

using namespace glintwork;

extern "C" {

BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    diag(Module::User32, "PeekMessageW", "null message pointer");
    return FALSE;
  }
  if (window && window != reinterpret_cast<HWND>(-1) && !checkWindow(window, "PeekMessageW")) return FALSE;
  CallScope scope;
  pumpEvents();
  paintDirtyWindows();
  bool remove = (removeFlags & PM_REMOVE) != 0;
  auto &q = queue();
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!inRange(it->message, filterMin, filterMax) || !forWindow(window, it->hwnd)) continue;
    *msg = *it;
    if (remove) q.erase(it);
    GW_TRACE(Module::User32, "PeekMessageW", "%p 0x%04x%s", static_cast<void *>(msg->hwnd), msg->message,
             remove ? "" : " (left queued)");
    return TRUE;
  }
  if (quitPosted && inRange(WM_QUIT, filterMin, filterMax)) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(quitCode);
    msg->time = GetTickCount();
    if (remove) quitPosted = false;
    GW_TRACE(Module::User32, "PeekMessageW", "WM_QUIT %d%s", quitCode, remove ? "" : " (left queued)");
    return TRUE;
  }
  if (inRange(WM_PAINT, filterMin, filterMax))
    for (HWND h : allWindows()) {
      Window *w = findWindow(h);
      if (!w->needsPaint || !IsWindowVisible(h) || !forWindow(window, h)) continue;
      *msg = MSG{};
      msg->hwnd = h;
      msg->message = WM_PAINT;
      msg->time = GetTickCount();
      GW_TRACE(Module::User32, "PeekMessageW", "%p WM_PAINT", static_cast<void *>(h));
      return TRUE;
    }
  // An empty queue gives up the rest of this time slice: a caller that polls
  // without pause then leaves the CPU to threads with work to do (the GL driver's
  // rasterisers on a small machine) and still polls again at once when idle. In a
  // browser it gives the page its turn: events, compositing (page_host.h).
  sched_yield();
  pageYield();
  return FALSE;
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  GW_TRACE(Module::User32, "GetMessageW", "%p", static_cast<void *>(window));
  if (!msg) {
    diag(Module::User32, "GetMessageW", "null message pointer");
    return -1;
  }
  while (!PeekMessageW(msg, window, filterMin, filterMax, PM_REMOVE)) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
      SDL_WaitEventTimeout(nullptr, 10);
    else
      SDL_Delay(10);
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI TranslateMessage(const MSG *msg) {
  GW_TRACE(Module::User32, "TranslateMessage", "0x%04x", msg ? msg->message : 0u);
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP && msg->message != WM_SYSKEYDOWN &&
      msg->message != WM_SYSKEYUP)
    return FALSE;
  if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
    SDL_Keymod mod = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetModState() : KMOD_NONE;
    bool shift = (mod & KMOD_SHIFT) != 0;
    WPARAM vk = msg->wParam;
    WCHAR ch = 0;
    if (vk >= 'A' && vk <= 'Z')
      ch = static_cast<WCHAR>(shift != ((mod & KMOD_CAPS) != 0) ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9' && !shift)
      ch = static_cast<WCHAR>(vk);
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
      ch = static_cast<WCHAR>('0' + (vk - VK_NUMPAD0));
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB)
      ch = static_cast<WCHAR>(vk);
    if (ch && !(mod & KMOD_CTRL))
      postMessage(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, msg->lParam);
  }
  return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG *msg) {
  GW_TRACE(Module::User32, "DispatchMessageW", "%p 0x%04x", msg ? static_cast<void *>(msg->hwnd) : nullptr,
           msg ? msg->message : 0u);
  if (!msg) {
    diag(Module::User32, "DispatchMessageW", "null message pointer");
    return 0;
  }
  if (!msg->hwnd) return 0;
  Window *w = checkWindow(msg->hwnd, "DispatchMessageW");
  if (!w) return 0;
  CallScope scope;
  LRESULT result = sendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // There is no BeginPaint: a dispatched WM_PAINT validates the window.
  if (msg->message == WM_PAINT)
    if (Window *after = findWindow(msg->hwnd)) after->needsPaint = false;
  return result;
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  GW_TRACE(Module::User32, "PostMessageW", "%p 0x%04x", static_cast<void *>(window), message);
  if (window && !checkWindow(window, "PostMessageW")) return FALSE;
  postMessage(window, message, wParam, lParam);
  return TRUE;
}

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  GW_TRACE(Module::User32, "SendMessageW", "%p 0x%04x", static_cast<void *>(window), message);
  if (!checkWindow(window, "SendMessageW")) return 0;
  CallScope scope;
  return sendMessage(window, message, wParam, lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
  GW_TRACE(Module::User32, "PostQuitMessage", "%d", exitCode);
  quitPosted = true;
  quitCode = exitCode;
}

}  // extern "C"
