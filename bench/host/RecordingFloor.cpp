// An export of SimulateDLL2's shape that does nothing: what a host pays for
// the call alone, the floor of recording through the exports.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) void SimulateDLL2(long double, long double, void*,
                                                                    const void*, void*) {}
