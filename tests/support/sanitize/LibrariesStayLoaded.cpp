// In the tests' processes of the sanitizer build, no shared library is
// unloaded: dlclose does nothing. Leak detection runs at exit, after Qt and
// the libraries it loaded have shut down; a library unloaded before then
// takes its static data with it, and whatever that data held (Mesa's GL
// driver, which Qt's Wayland client loads through EGL for its window
// decorations, keeps a buffer there) is reported as a leak nobody can place.
// Kept loaded, such memory is reachable as it was the whole time, and a leak
// of our own is still reported, with its frames named.
//
// Compiled into each test program itself (not the support library), so that
// it takes precedence over the sanitizer's and the C library's dlclose for
// every library in the process, those loaded later by Qt included.
#include <dlfcn.h>

extern "C" int dlclose(void*) noexcept {
  return 0;
}
