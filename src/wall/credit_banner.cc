/*
 * Writes the banner through the layer, setting colours before each row; padding the credit line
 * carries the background across all 80 columns.
 */
#include "wall/credit_banner.h"

#include <string>

#include "io/console_output.h"
#include "io/product.h"
#include "io/text.h"

namespace zorpy {

void CreditBanner(Layer& io, char rule) {
  std::string rules(80, rule);
  SetColor(io, 1);
  Say(io, rules);
  SetColor(io, 15);
  SetBackground(io, 1);
  Say(io, PadRight(CenterText(kCreditLine, 80), 80));
  SetColor(io, 1);
  Say(io, rules);
}

}  // namespace zorpy
