// A library that keeps a buffer in its static data until the process ends,
// as a GL driver keeps what it learnt of the processor.
#include <cstdlib>

extern "C" {

void* tampon_tenu = nullptr;

void TenirTampon() {
  if (!tampon_tenu) tampon_tenu = std::malloc(128);
}

}
