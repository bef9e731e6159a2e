// ReadyCheck, the first step of every output and input operation of the
// layer: until OpenLink has run they do nothing but set LastError 1, and
// after it LastError speaks of the operation alone.
#ifndef ZORPY_IO_READY_CHECK_H_
#define ZORPY_IO_READY_CHECK_H_

#include "io/layer.h"

namespace zorpy {

// LastError 1 and false before OpenLink; otherwise redraws a moved status
// line, sets LastError 0 and returns true.
bool ReadyCheck(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_READY_CHECK_H_
