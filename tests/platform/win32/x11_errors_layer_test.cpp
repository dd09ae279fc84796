// The layer's X error policy on an X11 display. SDL wakes a thread waiting for
// events by sending a client message, over a second connection of its own, to its
// newest window; when that window is destroyed just after (a message box closed by
// the key that woke the wait), a busy server can take the destroy first, and the
// BadWindow that came back ended the program in Xlib's default handler. Once the
// layer has started its video, a message sent to a window that is gone is dropped;
// every other error still reaches the handler that was there before (here one of
// the test's, standing for Xlib's default). Run on its own Xvfb (on_xvfb.sh).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "x11_errors_win32.h"

namespace {

int errors = 0;
int lastRequest = 0;
int lastCode = 0;

int countingHandler(Display *, XErrorEvent *error) {
  ++errors;
  lastRequest = error->request_code;
  lastCode = error->error_code;
  return 0;
}

TEST(X11ErrorPolicy, AMessageToAGoneWindowIsDroppedOtherErrorsGoToTheHandlerBefore) {
  XSetErrorHandler(countingHandler);
  ASSERT_TRUE(startLayerVideoWithAWindow());

  // A connection like SDL's second one, and a window that no longer exists.
  Display *other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  ::Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(other, gone);
  XSync(other, False);

  XEvent wake{};
  wake.xclient.type = ClientMessage;
  wake.xclient.window = gone;
  wake.xclient.message_type = XInternAtom(other, "_GLINTWORK_TEST_WAKEUP", False);
  wake.xclient.format = 8;
  XSendEvent(other, gone, False, NoEventMask, &wake);
  XSync(other, False);
  EXPECT_EQ(errors, 0) << "the message to the gone window reached the handler (request " << lastRequest << ")";

  XMapWindow(other, gone);
  XSync(other, False);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(lastRequest, X_MapWindow);
  EXPECT_EQ(lastCode, BadWindow);

  XCloseDisplay(other);
}

}  // namespace
