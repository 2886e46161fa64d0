// The sanitizer build's test processes keep every library loaded until leak
// detection has run (support/sanitize/LibrariesStayLoaded.cpp): what a
// library closed early holds in its static data stays reachable, whichever
// library it is and whatever it allocated on this machine.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

namespace {

TEST(BibliothequesChargees, ALibraryClosedBeforeExitStaysLoadedAndWhatItHoldsIsNoLeak) {
  void* bibliotheque = dlopen(KALDER_BIBLIOTHEQUE_TENUE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(bibliotheque, nullptr) << dlerror();
  auto tenir = reinterpret_cast<void (*)()>(dlsym(bibliotheque, "TenirTampon"));
  ASSERT_NE(tenir, nullptr) << dlerror();
  tenir();
  dlclose(bibliotheque);

  EXPECT_NE(dlopen(KALDER_BIBLIOTHEQUE_TENUE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded by dlclose";
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "what it holds reported as a leak";
}

}  // namespace
