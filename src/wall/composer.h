// The W command: pick a colour, type one line, see it, then answer three
// questions on one screen line (save it? anonymous? centred?) and, after a
// last key, save it as the wall's new one-liner. An empty line or a "no" to
// the first question leaves the wall as it was.
#ifndef ZORPY_WALL_COMPOSER_H_
#define ZORPY_WALL_COMPOSER_H_

#include "wall/wall_visit.h"

namespace zorpy {

// Sets LastKey to the last key read, and AuthorName to the name the caller
// signs under when the questions are reached.
void ComposeOneLiner(WallVisit visit);

}  // namespace zorpy

#endif  // ZORPY_WALL_COMPOSER_H_
