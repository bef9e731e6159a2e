// The three-row banner at the top of the composer's entry screen and of the
// reader's empty frame: a blue rule, the credit line white on blue, a blue
// rule, each a full 80-column write that leaves the cursor on the next row.
#ifndef ZORPY_WALL_CREDIT_BANNER_H_
#define ZORPY_WALL_CREDIT_BANNER_H_

#include "io/layer.h"

namespace zorpy {

// `rule` is the rule's character: 205 (═) or 196 (─).
void CreditBanner(Layer& io, char rule);

}  // namespace zorpy

#endif  // ZORPY_WALL_CREDIT_BANNER_H_
