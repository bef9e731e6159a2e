// A system call made again for as long as a signal interrupts it: for the
// host's own calls that are not meant to be cut short (an open, a read of a
// small file, a lock tried at once). Returns what the last call returned,
// with errno as it left it.
#ifndef ZORPY_HOST_RETRY_H_
#define ZORPY_HOST_RETRY_H_

#include <cerrno>

namespace zorpy {

template <typename Call>
auto Retry(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace zorpy

#endif  // ZORPY_HOST_RETRY_H_
