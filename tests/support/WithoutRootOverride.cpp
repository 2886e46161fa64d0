/*
 * The thread's capabilities are read with version 3 (two words each), the effective DAC override
 * and read-search bits are cleared, and the saved sets are restored only if lowering succeeded.
 */
#include "WithoutRootOverride.h"

#include <sys/syscall.h>
#include <unistd.h>

WithoutRootOverride::WithoutRootOverride() {
  header_.version = _LINUX_CAPABILITY_VERSION_3;
  if (::syscall(SYS_capget, &header_, saved_) != 0) return;
  __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
  lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
}

WithoutRootOverride::~WithoutRootOverride() {
  if (lowered_) ::syscall(SYS_capset, &header_, saved_);
}
