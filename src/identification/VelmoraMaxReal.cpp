#include "identification/VelmoraIdent.h"

namespace velmora {

long double MaxReal(long double a, long double b) {
  return a > b ? a : b;
}

}  // namespace velmora
