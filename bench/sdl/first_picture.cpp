// Times a program from its start to its first picture: starts the command,
// then every millisecond looks at the top-level windows of the display until
// one shows colour at three or more of nine points spread over it.
// Usage (under a display): velkora_first_picture COMMAND [ARGUMENT...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

bool showsPicture(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  if (attributes.width < 64 || attributes.height < 64) return false;
  int coloured = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      XImage* image = XGetImage(display, window, attributes.width * i / 4, attributes.height * 9 / 10 * j / 4, 1, 1,
                                AllPlanes, ZPixmap);
      if (!image) continue;
      if ((XGetPixel(image, 0, 0) & 0xFFFFFF) != 0) ++coloured;
      XDestroyImage(image);
    }
  return coloured >= 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: velkora_first_picture COMMAND [ARGUMENT...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "velkora_first_picture: no display\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  for (;;) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool shown = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !shown; ++i) shown = showsPicture(display, children[i]);
      XFree(children);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (shown || ms > 20000) {
      std::printf("%s: first picture after %.1f ms\n", argv[1], ms);
      break;
    }
    if (waitpid(child, nullptr, WNOHANG) == child) {
      std::printf("%s: ended before it showed a picture\n", argv[1]);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  return 0;
}
