// Least-squares tone fit of row profiles.
#include "banding.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace flicker {

namespace {

using Matrix3 = std::array<std::array<double, 3>, 3>;
using Vector3 = std::array<double, 3>;

double determinant(const Matrix3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Cramer's rule; NaN when the system is singular.
Vector3 solve(const Matrix3& m, const Vector3& rhs) {
  const double det = determinant(m);
  const double scale = std::fabs(m[0][0] * m[1][1] * m[2][2]);
  if (!(std::fabs(det) > 1e-12 * scale)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan};
  }
  Vector3 solution{};
  for (size_t column = 0; column < 3; ++column) {
    Matrix3 replaced = m;
    for (size_t row = 0; row < 3; ++row) replaced[row][column] = rhs[row];
    solution[column] = determinant(replaced) / det;
  }
  return solution;
}

}  // namespace

ToneFit fitTone(const std::vector<double>& values, const std::vector<double>& times_s,
                double frequency_hz) {
  Matrix3 normal{};
  Vector3 rhs{};
  const double omega = 2.0 * std::numbers::pi * frequency_hz;
  for (size_t i = 0; i < values.size(); ++i) {
    const Vector3 basis{1.0, std::cos(omega * times_s[i]), std::sin(omega * times_s[i])};
    for (size_t row = 0; row < 3; ++row) {
      for (size_t column = 0; column < 3; ++column)
        normal[row][column] += basis[row] * basis[column];
      rhs[row] += basis[row] * values[i];
    }
  }
  const Vector3 coefficients = solve(normal, rhs);
  // a*cos(wt) + b*sin(wt) = Re((a - i*b) * exp(i*w*t))
  return ToneFit{coefficients[0], std::complex<double>(coefficients[1], -coefficients[2])};
}

double relativeAmplitude(const ToneFit& fit) {
  return std::abs(fit.phasor) / fit.mean;
}

double amplitudeToDb(double relative) {
  return 20.0 * std::log10(relative);
}

double phaseDifferenceDeg(const std::complex<double>& a, const std::complex<double>& b) {
  return std::arg(a * std::conj(b)) * 180.0 / std::numbers::pi;
}

std::vector<double> multiplied(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> product(a.size());
  for (size_t i = 0; i < a.size(); ++i) product[i] = a[i] * b[i];
  return product;
}

}  // namespace flicker
