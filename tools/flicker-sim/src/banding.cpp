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

// Singular against the matrix's own size (the cube of its mean diagonal entry): a diagonal entry
// that is itself almost zero (rows half a period apart leave sin^2 at rounding noise) must not
// make the scale vanish with the determinant.
bool singular(const Matrix3& m) {
  const double size = (m[0][0] + m[1][1] + m[2][2]) / 3.0;
  return !(std::fabs(determinant(m)) > 1e-12 * size * size * size);
}

// Cramer's rule; NaN when the system is singular.
Vector3 solve(const Matrix3& m, const Vector3& rhs) {
  if (singular(m)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan};
  }
  const double det = determinant(m);
  Vector3 solution{};
  for (size_t column = 0; column < 3; ++column) {
    Matrix3 replaced = m;
    for (size_t row = 0; row < 3; ++row) replaced[row][column] = rhs[row];
    solution[column] = determinant(replaced) / det;
  }
  return solution;
}

// The fit's functions at time t: 1, cos(wt), sin(wt).
Vector3 toneBasis(double omega, double t) {
  return {1.0, std::cos(omega * t), std::sin(omega * t)};
}

Matrix3 normalMatrix(const std::vector<double>& times_s, double omega) {
  Matrix3 normal{};
  for (const double t : times_s) {
    const Vector3 basis = toneBasis(omega, t);
    for (size_t row = 0; row < 3; ++row) {
      for (size_t column = 0; column < 3; ++column)
        normal[row][column] += basis[row] * basis[column];
    }
  }
  return normal;
}

}  // namespace

double toneNoiseGain(const std::vector<double>& times_s, double frequency_hz) {
  const Matrix3 normal = normalMatrix(times_s, 2.0 * std::numbers::pi * frequency_hz);
  if (times_s.empty() || singular(normal)) return std::numeric_limits<double>::infinity();
  // The variances of the cos and sin coefficients per unit noise of a value are the diagonal of
  // the inverse of the normal matrix: cofactor over determinant. Over whole periods the matrix is
  // n * diag(1, 1/2, 1/2), and the two add up to 4/n.
  const double cosVariance = normal[0][0] * normal[2][2] - normal[0][2] * normal[2][0];
  const double sinVariance = normal[0][0] * normal[1][1] - normal[0][1] * normal[1][0];
  const double n = static_cast<double>(times_s.size());
  return std::sqrt((cosVariance + sinVariance) / determinant(normal) * n / 4.0);
}

ToneFit fitTone(const std::vector<double>& values, const std::vector<double>& times_s,
                double frequency_hz) {
  const double omega = 2.0 * std::numbers::pi * frequency_hz;
  Vector3 rhs{};
  for (size_t i = 0; i < values.size(); ++i) {
    const Vector3 basis = toneBasis(omega, times_s[i]);
    for (size_t row = 0; row < 3; ++row) rhs[row] += basis[row] * values[i];
  }
  const Vector3 coefficients = solve(normalMatrix(times_s, omega), rhs);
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
