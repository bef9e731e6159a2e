// The one-line banner naming the program, shown centred on the menu, the
// colour picker, the composer's and reader's frames, the closing screens and
// in the activity log's header.
#ifndef ZORPY_IO_CREDIT_LINE_H_
#define ZORPY_IO_CREDIT_LINE_H_

#include <string_view>

namespace zorpy {

inline constexpr std::string_view kCreditLine =
    "ZoRpY/*/oNE v0.10 * OneLiner Door for RemoteAccess";

}  // namespace zorpy

#endif  // ZORPY_IO_CREDIT_LINE_H_
