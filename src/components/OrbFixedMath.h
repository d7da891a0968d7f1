// Elementary functions whose results are the same bits on every x86-64: each
// runs SLEEF's SSE2 variant, within 1 ULP. glibc picks an FMA variant of exp,
// log, pow, sin, cos and atan2 where the processor has one, whose last bits
// differ, and its extended functions rest on x87 instructions that vendors
// implement apart. The refinement and the controller design use these, so
// that their results do not depend on the processor.
#pragma once

#include <emmintrin.h>
#include <sleef.h>

#include <complex>

namespace orb::fixed {

template <auto Function>
double Unary(double x) {
  return _mm_cvtsd_f64(Function(_mm_set_sd(x)));
}
template <auto Function>
double Binary(double x, double y) {
  return _mm_cvtsd_f64(Function(_mm_set_sd(x), _mm_set_sd(y)));
}

inline constexpr auto Exp = Unary<Sleef_expd2_u10sse2>;
inline constexpr auto Expm1 = Unary<Sleef_expm1d2_u10sse2>;
inline constexpr auto Log = Unary<Sleef_logd2_u10sse2>;
inline constexpr auto Sin = Unary<Sleef_sind2_u10sse2>;
inline constexpr auto Cos = Unary<Sleef_cosd2_u10sse2>;
inline constexpr auto Pow = Binary<Sleef_powd2_u10sse2>;
inline constexpr auto Atan2 = Binary<Sleef_atan2d2_u10sse2>;

// e^z = e^Re z (cos Im z + i sin Im z), and the argument of z.
inline std::complex<double> ComplexExp(std::complex<double> z) {
  const double magnitude = Exp(z.real());
  return {magnitude * Cos(z.imag()), magnitude * Sin(z.imag())};
}
inline double Arg(std::complex<double> z) {
  return Atan2(z.imag(), z.real());
}
// log z = log |z| + i arg z; |z| is glibc's hypot, which has one variant.
inline std::complex<double> ComplexLog(std::complex<double> z) {
  return {Log(std::abs(z)), Arg(z)};
}

}  // namespace orb::fixed
