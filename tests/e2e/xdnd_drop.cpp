// Drops files on an X window the way a file manager does, through the XDND
// protocol (version 5): offers text/uri-list, moves over the target at the
// pointer's position, drops, hands over the URIs when the target asks for the
// selection, and waits for the target to say it has finished. For the end-to-end
// tests, which have no file manager on their Xvfb server.
//   xdnd_drop WINDOW FILE...   (WINDOW as xdotool gives it; exit 0 once finished)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>

namespace {

// A file:// URI: bytes outside the unreserved set and '/' are %-escaped.
std::string fileUri(const char *path) {
  // Uppercase digits for the two hex characters written after each '%'.
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Walks the path as unsigned bytes so that bytes above 127 reach isalnum and the shifts as
  // 0..255 and not as negative values. Example: a space (0x20) becomes "%20", and the first byte
  // 0xC3 of a two-byte UTF-8 letter becomes "%C3".
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(path); *p; ++p) {
    // strchr would also match the terminating NUL, but the loop stops before a zero byte, so only
    // these five characters pass unescaped besides letters and digits.
    if (std::isalnum(*p) || std::strchr("/-._~", *p)) {
      uri += static_cast<char>(*p);
    } else {
      uri += '%';
      // High nibble first, then low: 0xC3 gives 'C' then '3'.
      uri += hex[*p >> 4];
      uri += hex[*p & 15];
    }
  }
  return uri;
}

// Sends a format-32 ClientMessage carrying five longs to the target window. With an empty event
// mask, X delivers it to the client that created that window.
void sendClientMessage(Display *display, Window target, Atom type, long l0, long l1, long l2, long l3,
                       long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &event);
  // Flushes at once because the main loop only reads, so a queued request might otherwise wait.
  XFlush(display);
}

}  // namespace

int main(int argc, char **argv) {
  // At least the window and one file are needed.
  if (argc < 3) {
    std::fprintf(stderr, "usage: xdnd_drop WINDOW FILE...\n");
    return 2;
  }
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xdnd_drop: no display\n");
    return 1;
  }
  // Base 0 takes decimal as xdotool prints it, or a 0x-prefixed hex id.
  const Window target = std::strtoul(argv[1], nullptr, 0);
  std::string uris;
  for (int i = 2; i < argc; ++i) uris += fileUri(argv[i]) + "\r\n";

  // With only_if_exists False, each atom is created if the server does not have it yet.
  const Atom aware = XInternAtom(display, "XdndAware", False);
  const Atom enter = XInternAtom(display, "XdndEnter", False);
  const Atom position = XInternAtom(display, "XdndPosition", False);
  const Atom status = XInternAtom(display, "XdndStatus", False);
  const Atom drop = XInternAtom(display, "XdndDrop", False);
  const Atom finished = XInternAtom(display, "XdndFinished", False);
  const Atom selection = XInternAtom(display, "XdndSelection", False);
  const Atom copy = XInternAtom(display, "XdndActionCopy", False);
  const Atom uriList = XInternAtom(display, "text/uri-list", False);

  // The target must say it takes drops, and which protocol version.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *value = nullptr;
  if (XGetWindowProperty(display, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                         &value) != Success ||
      value == nullptr || count == 0) {
    std::fprintf(stderr, "xdnd_drop: window 0x%lx does not take drops (no XdndAware)\n", target);
    return 1;
  }
  // XdndAware's first item is the highest version the target speaks. The drop uses the lower of
  // that and 5, so a target announcing 4 gets version 4 in XdndEnter.
  const long version = std::min<long>(5, static_cast<long>(*reinterpret_cast<Atom *>(value)));
  XFree(value);

  // A 1x1 unmapped window whose only jobs are to own XdndSelection and to be named as the source,
  // so the target's replies come back to this client.
  const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  // Ownership must be in place before the drop, so that the target's request for the selection
  // arrives here as a SelectionRequest.
  XSetSelectionOwner(display, selection, source, CurrentTime);
  Window root, child;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  // XdndPosition carries root coordinates, so the drop lands wherever the pointer already is.
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);

  // The version goes in the top byte of l[1]. With bit 0 of l[1] clear, the types are the ones in
  // l[2..4], and only text/uri-list is offered.
  sendClientMessage(display, target, enter, static_cast<long>(source), version << 24,
                    static_cast<long>(uriList), 0, 0);
  // Root x goes in the high 16 bits and y in the low 16: a pointer at (100, 50) packs to
  // 0x00640032. l[4] proposes the copy action.
  sendClientMessage(display, target, position, static_cast<long>(source), 0, (rootX << 16) | (rootY & 0xFFFF),
                    CurrentTime, static_cast<long>(copy));

  // One 20-second budget covers the whole exchange: status, selection transfer and finish.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool dropped = false;
  while (std::chrono::steady_clock::now() < deadline) {
    // Polls every 10 ms rather than blocking in XNextEvent, so the deadline is still checked when
    // the target stays silent.
    if (!XPending(display)) {
      struct timespec pause = {0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    // Only the first XdndStatus leads to a drop. Later status messages, sent while the target
    // still tracks the position, fall through because dropped is set.
    if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
      // Bit 0 of l[1] is the target's accept flag.
      if (!(event.xclient.data.l[1] & 1)) {
        std::fprintf(stderr, "xdnd_drop: the target refuses the drop\n");
        return 1;
      }
      sendClientMessage(display, target, drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (event.type == SelectionRequest) {
      const XSelectionRequestEvent &request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      // None tells the requestor that the conversion failed. That answer stays for any target
      // other than text/uri-list.
      reply.xselection.property = None;
      if (request.target == uriList) {
        // A requestor that names no property gets the data under the target atom itself.
        const Atom property = request.property != None ? request.property : request.target;
        // The whole URI list goes in one 8-bit property, replacing whatever the requestor left
        // there.
        XChangeProperty(display, request.requestor, property, uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(uris.data()), static_cast<int>(uris.size()));
        reply.xselection.property = property;
      }
      XSendEvent(display, request.requestor, False, NoEventMask, &reply);
      XFlush(display);
    } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
      XCloseDisplay(display);
      return 0;
    }
  }
  // The message names the stage that timed out: no status at all, or no finish after the drop.
  std::fprintf(stderr, "xdnd_drop: the target did not %s in time\n", dropped ? "finish the drop" : "answer");
  return 1;
}
