// The product's name, the door's title and its version, as every screen, the
// closing words and the activity log's header show them. The version comes
// from the build (CMake's project VERSION, as ZORPY_VERSION).
#ifndef ZORPY_IO_PRODUCT_H_
#define ZORPY_IO_PRODUCT_H_

#include <string_view>

#ifndef ZORPY_VERSION
#error "ZORPY_VERSION is set by the build from the project's version"
#endif

// Spelled once here, as literals, so the credit line below can join them.
#define ZORPY_PRODUCT_NAME "ZoRpY/*/oNE"
#define ZORPY_TITLE "OneLiner Door for RemoteAccess"

namespace zorpy {

inline constexpr std::string_view kProductName = ZORPY_PRODUCT_NAME;
inline constexpr std::string_view kTitle = ZORPY_TITLE;
inline constexpr std::string_view kVersion = "v" ZORPY_VERSION;

// The one-line banner naming the program, shown centred on the menu, the
// colour picker, the composer's and reader's frames, the closing screens and
// in the activity log's header.
inline constexpr std::string_view kCreditLine =
    ZORPY_PRODUCT_NAME " v" ZORPY_VERSION " * " ZORPY_TITLE;

}  // namespace zorpy

#endif  // ZORPY_IO_PRODUCT_H_
