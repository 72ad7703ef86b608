// The 32-bit decomposition against a double-precision one-sided Jacobi SVD written here, on
// matrices of the kinds the fit hands over. Random matrices come from a seed that is printed and
// can be given back through TALVOR_TEST_SEED.

#include "kernel/fit/svd_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/recording_console.h"

namespace talvor {
namespace {

constexpr int kLd = kSvdMaxOrder;
constexpr double kEps = FLT_EPSILON;

uint64_t testSeed() {
  static const uint64_t seed = [] {
    const char* text = std::getenv("TALVOR_TEST_SEED");
    const uint64_t s = text != nullptr ? std::strtoull(text, nullptr, 10) : std::random_device{}();
    std::cout << "svd_solver_test seed " << s << " (repeat with TALVOR_TEST_SEED=" << s << ")\n";
    return s;
  }();
  return seed;
}

// Square matrix in double, column by column, element (i, j) 0-based at [i + j * n].
struct Matrix {
  int n = 0;
  std::vector<double> x;
  explicit Matrix(int order) : n(order), x(static_cast<size_t>(order * order), 0.0) {}
  double& operator()(int i, int j) { return x[static_cast<size_t>(i + j * n)]; }
  double operator()(int i, int j) const { return x[static_cast<size_t>(i + j * n)]; }
};

double maxAbs(const Matrix& a) {
  double m = 0.0;
  for (double v : a.x) m = std::max(m, std::fabs(v));
  return m;
}

// Hestenes' one-sided Jacobi: rotate pairs of columns of W = A V until all are orthogonal; then
// the column lengths are the singular values and W = U S.
struct JacobiSvd {
  Matrix w, v;
  std::vector<double> sigma;
  explicit JacobiSvd(const Matrix& a) : w(a), v(a.n), sigma(static_cast<size_t>(a.n)) {
    const int n = a.n;
    for (int i = 0; i < n; ++i) v(i, i) = 1.0;
    for (int sweep = 0; sweep < 100; ++sweep) {
      bool rotated = false;
      for (int p = 0; p < n; ++p) {
        for (int q = p + 1; q < n; ++q) {
          double alpha = 0.0, beta = 0.0, gamma = 0.0;
          for (int i = 0; i < n; ++i) {
            alpha += w(i, p) * w(i, p);
            beta += w(i, q) * w(i, q);
            gamma += w(i, p) * w(i, q);
          }
          if (gamma == 0.0 || std::fabs(gamma) <= 1e-15 * std::sqrt(alpha * beta)) continue;
          rotated = true;
          const double zeta = (beta - alpha) / (2.0 * gamma);
          const double t = std::copysign(1.0, zeta) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
          const double c = 1.0 / std::sqrt(1.0 + t * t);
          const double s = c * t;
          for (Matrix* m : {&w, &v}) {
            for (int i = 0; i < n; ++i) {
              const double xp = (*m)(i, p);
              const double xq = (*m)(i, q);
              (*m)(i, p) = c * xp - s * xq;
              (*m)(i, q) = s * xp + c * xq;
            }
          }
        }
      }
      if (!rotated) break;
    }
    for (int j = 0; j < n; ++j) {
      double norm = 0.0;
      for (int i = 0; i < n; ++i) norm += w(i, j) * w(i, j);
      sigma[static_cast<size_t>(j)] = std::sqrt(norm);
    }
  }

  // Sum over singular values not below the threshold of v_j (u_j . b) / sigma_j.
  std::vector<double> solve(const std::vector<double>& b, double threshold) const {
    std::vector<double> x(static_cast<size_t>(w.n), 0.0);
    for (int j = 0; j < w.n; ++j) {
      const double s = sigma[static_cast<size_t>(j)];
      if (s < threshold || s == 0.0) continue;
      double wb = 0.0;
      for (int i = 0; i < w.n; ++i) wb += w(i, j) * b[static_cast<size_t>(i)];
      for (int i = 0; i < w.n; ++i) x[static_cast<size_t>(i)] += v(i, j) * wb / (s * s);
    }
    return x;
  }
};

// ---- matrices of the table ------------------------------------------------------------------

enum class Kind { kSpd, kFixed, kDiagonal, kIllConditioned, kTiny, kZeroColumn, kZeroRow, kZero };

struct Case {
  const char* name;
  Kind kind;
  int n;
  double threshold;            // the fit's "Threshold for singular values"
  std::vector<int> zeroLines;  // 0-based rows and/or columns made zero
  std::vector<double> values;  // diagonal, or prescribed singular values
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::mt19937_64 generatorFor(const Case& c) {
  std::seed_seq seq{testSeed(), static_cast<uint64_t>(c.n), static_cast<uint64_t>(c.kind)};
  return std::mt19937_64(seq);
}

Matrix randomGeneral(int n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix m(n);
  for (double& v : m.x) v = u(rng);
  return m;
}

// M M^T + n I: symmetric, eigenvalues between n and about n + (2 sqrt(n))^2.
Matrix randomSpd(int n, std::mt19937_64& rng) {
  const Matrix m = randomGeneral(n, rng);
  Matrix a(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double sum = i == j ? n : 0.0;
      for (int k = 0; k < n; ++k) sum += m(i, k) * m(j, k);
      a(i, j) = sum;
    }
  return a;
}

// Q diag(values) Q^T with Q orthogonal (Gram-Schmidt, twice, of a random matrix).
Matrix withSpectrum(const std::vector<double>& values, std::mt19937_64& rng) {
  const int n = static_cast<int>(values.size());
  Matrix q = randomGeneral(n, rng);
  for (int j = 0; j < n; ++j) {
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < j; ++k) {
        double dot = 0.0;
        for (int i = 0; i < n; ++i) dot += q(i, k) * q(i, j);
        for (int i = 0; i < n; ++i) q(i, j) -= dot * q(i, k);
      }
    double norm = 0.0;
    for (int i = 0; i < n; ++i) norm += q(i, j) * q(i, j);
    for (int i = 0; i < n; ++i) q(i, j) /= std::sqrt(norm);
  }
  Matrix a(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) a(i, j) += q(i, k) * values[static_cast<size_t>(k)] * q(j, k);
  return a;
}

// The matrix of a case, already rounded to 32 bits: the reference sees exactly what the solver
// sees.
Matrix buildMatrix(const Case& c) {
  std::mt19937_64 rng = generatorFor(c);
  Matrix a(c.n);
  switch (c.kind) {
    case Kind::kSpd:
    case Kind::kFixed:
      a = randomSpd(c.n, rng);
      break;
    case Kind::kDiagonal:
      for (int i = 0; i < c.n; ++i) a(i, i) = c.values[static_cast<size_t>(i)];
      break;
    case Kind::kIllConditioned:
      a = withSpectrum(c.values, rng);
      break;
    case Kind::kTiny: {
      a = randomSpd(c.n, rng);
      // Symmetric pairs below 1.0E-32, one of them in the denormal range, and an exact zero.
      const double tiny[] = {1e-33, -5e-35, 1e-40, 0.0};
      for (int k = 0; k < 4; ++k) a(k + 1, 0) = a(0, k + 1) = tiny[k];
      a(c.n - 1, c.n - 2) = a(c.n - 2, c.n - 1) = -2e-36;
      break;
    }
    case Kind::kZeroColumn:
    case Kind::kZeroRow:
    case Kind::kZero:
      a = randomGeneral(c.n, rng);
      break;
  }
  for (int k : c.zeroLines)
    for (int i = 0; i < c.n; ++i) {
      if (c.kind != Kind::kZeroRow) a(i, k) = 0.0;     // column (a fixed parameter: both)
      if (c.kind != Kind::kZeroColumn) a(k, i) = 0.0;  // row
    }
  if (c.kind == Kind::kZero) std::fill(a.x.begin(), a.x.end(), 0.0);
  for (double& v : a.x) v = static_cast<float>(v);
  return a;
}

std::vector<double> randomVector(int n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> b(static_cast<size_t>(n));
  for (double& v : b) v = static_cast<float>(u(rng));
  return b;
}

// ---- running the solver ---------------------------------------------------------------------

struct Decomposition {
  Matrix v;                 // right singular vectors
  Matrix ut;                // U^T, from the identity as right-hand sides
  std::vector<float> s;     // singular values
  std::vector<float> utb;   // U^T b, from a single right-hand side as the fit passes it
  Matrix vSecond;           // V of the second call
};

Decomposition decompose(const Matrix& a, const std::vector<double>& b) {
  const int n = a.n;
  Decomposition d{Matrix(n), Matrix(n), std::vector<float>(static_cast<size_t>(n)),
                  std::vector<float>(static_cast<size_t>(n)), Matrix(n)};
  for (int call = 0; call < 2; ++call) {
    std::vector<float> af(kLd * kLd, std::numeric_limits<float>::quiet_NaN());
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) af[static_cast<size_t>(i + j * kLd)] = static_cast<float>(a(i, j));
    std::vector<float> s(3 * kLd, 0.0f);
    testing::RecordingConsole console;
    int error = -1;
    if (call == 0) {
      std::vector<float> identity(kLd * kLd, 0.0f);
      for (int i = 0; i < n; ++i) identity[static_cast<size_t>(i + i * kLd)] = 1.0f;
      SVDSolver(af.data(), kLd, n, n, identity.data(), kLd, n, s.data(), error, console);
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) d.ut(j, i) = identity[static_cast<size_t>(j + i * kLd)];
      for (int j = 0; j < n; ++j) d.s[static_cast<size_t>(j)] = s[static_cast<size_t>(j)];
    } else {
      std::vector<float> rhs(kLd, 0.0f);
      for (int i = 0; i < n; ++i) rhs[static_cast<size_t>(i)] = static_cast<float>(b[static_cast<size_t>(i)]);
      SVDSolver(af.data(), kLd, n, n, rhs.data(), 1, 1, s.data(), error, console);
      for (int i = 0; i < n; ++i) d.utb[static_cast<size_t>(i)] = rhs[static_cast<size_t>(i)];
    }
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(console.lines.empty());
    Matrix& v = call == 0 ? d.v : d.vSecond;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) v(i, j) = af[static_cast<size_t>(i + j * kLd)];
  }
  return d;
}

class SvdSolverTest : public ::testing::TestWithParam<Case> {};

TEST_P(SvdSolverTest, AgreesWithDoubleJacobi) {
  const Case& c = GetParam();
  SCOPED_TRACE(::testing::Message() << "seed " << testSeed());
  const int n = c.n;
  const Matrix a = buildMatrix(c);
  std::mt19937_64 rng = generatorFor(c);
  rng.discard(1000);
  const std::vector<double> b = randomVector(n, rng);
  const JacobiSvd ref(a);
  const Decomposition d = decompose(a, b);

  std::vector<double> refSigma = ref.sigma;
  std::sort(refSigma.rbegin(), refSigma.rend());
  const double sigmaMax = refSigma.front();
  // Backward-stable 32-bit algorithm: errors of a few units of n * eps * ||A||.
  const double tol = 10.0 * n * kEps;

  // Singular values: non-negative, non-increasing, equal to the reference.
  for (int j = 0; j < n; ++j) {
    const double s = d.s[static_cast<size_t>(j)];
    EXPECT_GE(s, 0.0) << "j=" << j;
    if (j > 0) {
      EXPECT_LE(s, d.s[static_cast<size_t>(j - 1)]) << "j=" << j;
    }
    EXPECT_NEAR(s, refSigma[static_cast<size_t>(j)], tol * sigmaMax) << "j=" << j;
  }

  // V and U orthogonal, A V = U S, and U^T b of the single right-hand side equal to U^T times b.
  double orthoV = 0.0, orthoU = 0.0, residual = 0.0, transformed = 0.0, sameV = 0.0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double vtv = 0.0, uut = 0.0, av = 0.0;
      for (int k = 0; k < n; ++k) {
        vtv += d.v(k, i) * d.v(k, j);
        uut += d.ut(i, k) * d.ut(j, k);
        av += a(i, k) * d.v(k, j);
      }
      orthoV = std::max(orthoV, std::fabs(vtv - (i == j ? 1.0 : 0.0)));
      orthoU = std::max(orthoU, std::fabs(uut - (i == j ? 1.0 : 0.0)));
      residual = std::max(residual, std::fabs(av - d.ut(j, i) * d.s[static_cast<size_t>(j)]));
      sameV = std::max(sameV, std::fabs(d.v(i, j) - d.vSecond(i, j)));
    }
    double utb = 0.0;
    for (int k = 0; k < n; ++k) utb += d.ut(i, k) * b[static_cast<size_t>(k)];
    transformed = std::max(transformed, std::fabs(utb - d.utb[static_cast<size_t>(i)]));
  }
  EXPECT_LE(orthoV, tol);
  EXPECT_LE(orthoU, tol);
  EXPECT_LE(residual, tol * std::max(sigmaMax, maxAbs(a)));
  EXPECT_LE(transformed, tol);
  EXPECT_EQ(sameV, 0.0) << "the right-hand sides must not change V";

  // The thresholded solution, formed as the fit forms it. Its sensitivity is the condition of
  // the kept part, and, when values are dropped, the gap between kept and dropped ones.
  std::vector<double> x(static_cast<size_t>(n), 0.0);
  double keptMin = sigmaMax, droppedMax = 0.0;
  for (int j = 0; j < n; ++j) {
    const double s = d.s[static_cast<size_t>(j)];
    if (s < c.threshold || s == 0.0) continue;
    for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] += d.v(i, j) * d.utb[static_cast<size_t>(j)] / s;
  }
  for (double s : refSigma) {
    if (s >= c.threshold && s > 0.0) keptMin = std::min(keptMin, s);
    else droppedMax = std::max(droppedMax, s);
  }
  const std::vector<double> xRef = ref.solve(b, c.threshold);
  double xNorm = 0.0, xError = 0.0;
  for (int i = 0; i < n; ++i) {
    xNorm = std::max(xNorm, std::fabs(xRef[static_cast<size_t>(i)]));
    xError = std::max(xError, std::fabs(x[static_cast<size_t>(i)] - xRef[static_cast<size_t>(i)]));
  }
  if (sigmaMax > 0.0) {
    const double sensitivity = sigmaMax / (keptMin - droppedMax);
    EXPECT_LE(xError, tol * sensitivity * std::max(xNorm, 1.0 / keptMin));
  } else {
    EXPECT_EQ(xError, 0.0);
  }

  if (c.kind == Kind::kDiagonal) {
    // Exact: the absolute diagonal, sorted, and V a signed permutation.
    std::vector<float> expected;
    for (double v : c.values) expected.push_back(static_cast<float>(std::fabs(v)));
    std::sort(expected.rbegin(), expected.rend());
    EXPECT_EQ(d.s, expected);
    for (int j = 0; j < n; ++j) {
      int ones = 0;
      for (int i = 0; i < n; ++i) {
        const double v = d.v(i, j);
        EXPECT_TRUE(v == 0.0 || std::fabs(v) == 1.0) << "V(" << i << "," << j << ") = " << v;
        ones += v != 0.0 ? 1 : 0;
      }
      EXPECT_EQ(ones, 1);
    }
  }
  if (!c.zeroLines.empty() && c.kind != Kind::kZeroRow) {
    // A zero column is a direction that A ignores: its right singular vector is the unit vector,
    // so the threshold drops that component and it stays 0 in the solution.
    for (int k : c.zeroLines) EXPECT_EQ(x[static_cast<size_t>(k)], 0.0) << "k=" << k;
  }
}

const std::vector<double> kIllSpectrum = {1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 1e-5, 3e-6, 1e-6};

INSTANTIATE_TEST_SUITE_P(
    Matrices, SvdSolverTest,
    ::testing::Values(
        Case{"spd1", Kind::kSpd, 1, 1e-6, {}, {}},
        Case{"spd2", Kind::kSpd, 2, 1e-6, {}, {}},
        Case{"spd7", Kind::kSpd, 7, 1e-6, {}, {}},
        Case{"spd30", Kind::kSpd, 30, 1e-6, {}, {}},
        Case{"spd61", Kind::kSpd, 61, 1e-6, {}, {}},
        Case{"fixedFirstMiddleLast", Kind::kFixed, 12, 1e-6, {0, 5, 6, 11}, {}},
        Case{"fixedMost", Kind::kFixed, 9, 1e-6, {0, 1, 2, 4, 5, 7, 8}, {}},
        Case{"fixedIn61", Kind::kFixed, 61, 1e-6, {3, 17, 18, 40, 60}, {}},
        Case{"diagonal", Kind::kDiagonal, 6, 1e-6, {}, {3.0, -7.0, 0.5, -0.25, 2.0, 0.75}},
        Case{"diagonalWithZero", Kind::kDiagonal, 5, 1e-6, {}, {-1.5, 0.0, 4.0, 0.0, 1e-3}},
        Case{"illConditioned", Kind::kIllConditioned, 10, 1e-3, {}, kIllSpectrum},
        Case{"tinyEntries", Kind::kTiny, 7, 1e-6, {}, {}},
        Case{"zeroColumnOnly", Kind::kZeroColumn, 6, 1e-6, {1, 2}, {}},
        Case{"zeroRowOnly", Kind::kZeroRow, 6, 1e-6, {2, 5}, {}},
        Case{"allZero", Kind::kZero, 4, 1e-6, {}, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A value that is not finite never lets an off-diagonal element become negligible, so the sweeps
// run into their limit, wherever the value sits.
TEST(SvdSolverFailure, SweepLimitSetsFlagAndPrints) {
  struct Bad {
    int n, row, column;  // 0-based position of the bad value
    float value;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const Bad& bad : {Bad{2, 1, 0, nan}, Bad{5, 1, 0, nan}, Bad{5, 2, 2, nan}, Bad{5, 0, 4, nan},
                         Bad{5, 4, 4, nan}, Bad{5, 3, 1, inf}}) {
    SCOPED_TRACE(::testing::Message() << "n=" << bad.n << " at " << bad.row << "," << bad.column);
    const int n = bad.n;
    std::vector<float> a(kLd * kLd, 0.0f);
    for (int i = 0; i < n; ++i) a[static_cast<size_t>(i + i * kLd)] = 1.0f + static_cast<float>(i);
    a[static_cast<size_t>(bad.row + bad.column * kLd)] = bad.value;
    std::vector<float> b(kLd, 1.0f), s(3 * kLd, 0.0f);
    testing::RecordingConsole console;
    int error = 0;
    SVDSolver(a.data(), kLd, n, n, b.data(), 1, 1, s.data(), error, console);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(console.errors, std::vector<std::string>{" Convergence failure in qr bidiagonal svd routine."});

    // The flag is cleared on entry: a sound matrix afterwards succeeds.
    std::fill(a.begin(), a.end(), 0.0f);
    for (int i = 0; i < n; ++i) a[static_cast<size_t>(i + i * kLd)] = 2.0f;
    SVDSolver(a.data(), kLd, n, n, b.data(), 1, 1, s.data(), error, console);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(console.lines.size(), 1u);
  }
}

TEST(SvdSolverFailure, EmptySystemDoesNothing) {
  std::vector<float> a(kLd * kLd, 5.0f), b(kLd, 5.0f), s(3 * kLd, 5.0f);
  testing::RecordingConsole console;
  int error = 1;
  SVDSolver(a.data(), kLd, 0, 0, b.data(), 1, 1, s.data(), error, console);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(console.lines.empty());
  EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](float v) { return v == 5.0f; }));
  EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return v == 5.0f; }));
}

}  // namespace
}  // namespace talvor
