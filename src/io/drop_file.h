// The drop file DORINFO1.DEF that the board writes before it starts the door:
// twelve lines, CR LF or LF ended, read into CallerInfo.
#ifndef ZORPY_IO_DROP_FILE_H_
#define ZORPY_IO_DROP_FILE_H_

#include <string_view>

#include "io/layer.h"
#include "io/run_config.h"

namespace zorpy {

// Fills `info` from the bytes of a drop file as ReadDropFile does. Lines past
// the end of the contents read as empty; anything after line 12 is ignored.
void ParseDropFile(std::string_view contents, CallerInfo* info);

// Reads `directory` + "DORINFO1.DEF" into `info` (start-up's, which the
// layer's own view then shows), from its first 64 KB at most. LastError 9
// when there is none or it is no regular file (nothing changes then); an
// open that fails for another cause (IsMissingFile), and a read error after
// it opened, end the program as a failed file operation.
void ReadDropFile(Layer& io, CallerInfo* info, std::string_view directory);

}  // namespace zorpy

#endif  // ZORPY_IO_DROP_FILE_H_
