// Display files: prepared screens in the node directory, in up to four
// versions by extension (".ANS" ANSI, ".AVT" AVATAR, ".ASC" and ".MSG"
// plain). ShowFile picks the version that suits the caller's emulation and
// reports LastError 9 when none exists; an open that fails for another
// cause than a missing file (IsMissingFile), and a read error, end the run.
#ifndef ZORPY_IO_DISPLAY_FILE_H_
#define ZORPY_IO_DISPLAY_FILE_H_

#include <cstdint>
#include <string_view>

#include "io/layer.h"

namespace zorpy {

// Shows the best version of the base name `name` (anything from its first
// "." on is dropped), falling back to plainer versions while one is missing.
void ShowFile(Layer& io, std::string_view name);

// Shows one file in one mode (kPlain, kAnsi or kAvatar), cut into lines of
// at most 255 bytes that never split a code; LastError 9 when it cannot be
// opened. The caller gets the bytes as they are, each CR LF or LF CR line
// end as CR LF.
void ShowOneFile(Layer& io, std::string_view file_name, uint8_t mode);

}  // namespace zorpy

#endif  // ZORPY_IO_DISPLAY_FILE_H_
