#include "kernel/fit/svd_solver.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <utility>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"

// The routines below follow Lawson and Hanson, Solving Least Squares Problems (1974): SVDRS
// (driver), QRBD (QR sweeps on the bidiagonal matrix), H12 (Householder transformation), G1 and
// G2 (construct and apply a Givens rotation) and DIFF (negligibility test). Differences: a
// convergence failure returns an error flag instead of stopping, the Householder sums are 32-bit
// like everything else, and rotations and the negligibility test floor magnitudes at 1.0E-32.

namespace talvor {
namespace {

// Operands of a rotation or of the negligibility test smaller than this in magnitude take part
// as +-kFloor (a zero as -kFloor), so that products of small numbers stay out of the denormal
// range, where arithmetic is slow and loses precision.
constexpr float kFloor = 1.0e-32f;

float floored(float v) { return std::fabs(v) < kFloor ? (v > 0.0f ? kFloor : -kFloor) : v; }

// The larger of a and b, where a NaN counts as largest: a NaN in the matrix must spread through
// the transformations and end in a convergence failure, not vanish from a maximum.
float largest(float a, float b) { return std::isnan(a) || a > b ? a : b; }

// DIFF. Called as diff(d + x, d) with d a norm of the matrix: zero means that adding x to d
// leaves d unchanged in 32-bit arithmetic, so x is negligible against the matrix.
float diff(float x, float y) { return floored(x) - floored(y); }

// G1. Rotation (c, s) with c*a + s*b = sig and -s*a + c*b = 0, sig = sqrt(a^2 + b^2), computed
// without overflow by dividing by the larger operand.
void g1(float a, float b, float& c, float& s, float& sig) {
  if (std::fabs(a) > std::fabs(b)) {
    const float xr = b / a;
    const float yr = std::sqrt(1.0f + xr * xr);
    c = std::copysign(1.0f / yr, a);
    s = c * xr;
    sig = std::fabs(a) * yr;
  } else if (b != 0.0f) {
    const float xr = a / b;
    const float yr = std::sqrt(1.0f + xr * xr);
    s = std::copysign(1.0f / yr, b);
    c = s * xr;
    sig = std::fabs(b) * yr;
  } else {
    sig = 0.0f;
    c = 0.0f;
    s = 1.0f;
  }
}

// G2. (x, y) := (c*x + s*y, -s*x + c*y); a pair that is negligible on both sides becomes zero.
void g2(float c, float s, float& x, float& y) {
  if (std::fabs(x) < kFloor && std::fabs(y) < kFloor) {
    x = 0.0f;
    y = 0.0f;
    return;
  }
  c = floored(c);
  s = floored(s);
  const float xf = floored(x);
  const float yf = floored(y);
  x = c * xf + s * yf;
  y = -s * xf + c * yf;
}

// H12. Householder transformation Q = I + u u^T / (up * u(lpivot)) that zeroes elements l1..m of
// the pivot vector against element lpivot (elements between stay untouched).
// Mode 1 builds Q from the vector u (element k at u[(k-1)*iue]) and applies it; mode 2 applies a
// Q built before, kept in u and `up`. It is applied to ncv vectors, element k of vector j at
// c[(k-1)*ice + (j-1)*icv].
void h12(int mode, int lpivot, int l1, int m, float* u, int iue, float& up, float* c, int ice, int icv, int ncv) {
  if (lpivot <= 0 || lpivot >= l1 || l1 > m) return;
  auto uk = [&](int k) -> float& { return u[(k - 1) * iue]; };
  float cl = std::fabs(uk(lpivot));
  if (mode == 1) {
    for (int k = l1; k <= m; ++k) cl = largest(std::fabs(uk(k)), cl);
    if (cl <= 0.0f) return;
    // Scaled by the largest element so that the sum of squares cannot overflow.
    const float clinv = 1.0f / cl;
    float sm = (uk(lpivot) * clinv) * (uk(lpivot) * clinv);
    for (int k = l1; k <= m; ++k) sm += (uk(k) * clinv) * (uk(k) * clinv);
    cl *= std::sqrt(sm);
    if (uk(lpivot) > 0.0f) cl = -cl;
    up = uk(lpivot) - cl;
    uk(lpivot) = cl;
  } else if (cl <= 0.0f) {
    return;
  }
  if (ncv <= 0) return;
  float b = up * uk(lpivot);
  // b is minus half the squared length of the vector (up, u(l1..m)); zero means Q = I.
  if (b >= 0.0f) return;
  b = 1.0f / b;
  for (int j = 1; j <= ncv; ++j) {
    float* cj = c + (j - 1) * icv;
    auto ck = [&](int k) -> float& { return cj[(k - 1) * ice]; };
    float sm = ck(lpivot) * up;
    for (int k = l1; k <= m; ++k) sm += ck(k) * uk(k);
    if (sm == 0.0f) continue;
    sm *= b;
    ck(lpivot) += sm * up;
    for (int k = l1; k <= m; ++k) ck(k) += sm * uk(k);
  }
}

// QRBD. Diagonalises the n x n upper bidiagonal matrix with diagonal q(1..n) and superdiagonal
// e(2..n) (e(i) in row i-1, column i) by implicitly shifted QR sweeps. Right rotations are
// accumulated in the nrv x n matrix v (leading dimension ldv), left rotations applied to the ncc
// columns of c (leading dimension ldc). On return q holds the singular values, non-negative and
// non-increasing, with v and c permuted alike. False when 10 n sweeps were not enough; the
// arrays then hold the state of the last sweep.
bool qrbd(float* q, float* e, int n, float* v, int ldv, int nrv, float* c, int ldc, int ncc) {
  if (n <= 0) return true;
  auto qi = [&](int i) -> float& { return q[i - 1]; };
  auto ei = [&](int i) -> float& { return e[i - 1]; };
  auto vij = [&](int i, int j) -> float& { return v[(i - 1) + (j - 1) * ldv]; };
  auto cij = [&](int i, int j) -> float& { return c[(i - 1) + (j - 1) * ldc]; };

  const int maxSweeps = 10 * n;
  int sweeps = 0;
  ei(1) = 0.0f;
  float dnorm = 0.0f;
  for (int j = 1; j <= n; ++j) dnorm = largest(std::fabs(qi(j)) + std::fabs(ei(j)), dnorm);

  for (int k = n; k >= 1; --k) {
    for (;;) {
      // A negligible last diagonal element: rotations from the right chase e(k) up the column
      // until it vanishes, which splits the matrix.
      if (k != 1 && diff(dnorm + qi(k), dnorm) == 0.0f) {
        float cs = 0.0f;
        float sn = -1.0f;
        for (int i = k - 1; i >= 1; --i) {
          const float f = -sn * ei(i + 1);
          ei(i + 1) = cs * ei(i + 1);
          g1(qi(i), f, cs, sn, qi(i));
          for (int j = 1; j <= nrv; ++j) g2(cs, sn, vij(j, i), vij(j, k));
        }
      }
      // Find the top l of the unreduced block that ends at k. e(1) = 0 stops the search.
      int l = k;
      bool cancel = false;
      for (; l > 1; --l) {
        if (diff(dnorm + ei(l), dnorm) == 0.0f) break;
        if (diff(dnorm + qi(l - 1), dnorm) == 0.0f) {
          cancel = true;
          break;
        }
      }
      // A negligible q(l-1): rotations from the left with row l-1 cancel e(l) and the elements
      // it pushes along row l-1.
      if (cancel) {
        float cs = 0.0f;
        float sn = -1.0f;
        for (int i = l; i <= k; ++i) {
          const float f = -sn * ei(i);
          ei(i) = cs * ei(i);
          if (diff(dnorm + f, dnorm) == 0.0f) break;
          g1(qi(i), f, cs, sn, qi(i));
          for (int j = 1; j <= ncc; ++j) g2(cs, sn, cij(i, j), cij(l - 1, j));
        }
      }
      const float z = qi(k);
      if (l == k) {
        if (z < 0.0f) {
          qi(k) = -z;
          for (int j = 1; j <= nrv; ++j) vij(j, k) = -vij(j, k);
        }
        break;
      }
      // Wilkinson shift from the bottom 2 x 2 minor of B^T B.
      float x = qi(l);
      float y = qi(k - 1);
      float g = ei(k - 1);
      float h = ei(k);
      float f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0f * h * y);
      g = std::sqrt(1.0f + f * f);
      const float t = f >= 0.0f ? f + g : f - g;
      f = ((x - z) * (x + z) + h * (y / t - h)) / x;
      // One QR sweep, chasing the bulge from row l down to row k.
      float cs = 1.0f;
      float sn = 1.0f;
      for (int i = l + 1; i <= k; ++i) {
        g = ei(i);
        y = qi(i);
        h = sn * g;
        g = cs * g;
        g1(f, h, cs, sn, ei(i - 1));
        f = x * cs + g * sn;
        g = -x * sn + g * cs;
        h = y * sn;
        y = y * cs;
        for (int j = 1; j <= nrv; ++j) g2(cs, sn, vij(j, i - 1), vij(j, i));
        g1(f, h, cs, sn, qi(i - 1));
        f = cs * g + sn * y;
        x = -sn * g + cs * y;
        for (int j = 1; j <= ncc; ++j) g2(cs, sn, cij(i - 1, j), cij(i, j));
      }
      ei(l) = 0.0f;
      ei(k) = f;
      qi(k) = x;
      if (++sweeps > maxSweeps) return false;
    }
  }

  // Selection sort into non-increasing order.
  for (int i = 2; i <= n; ++i) {
    float t = qi(i - 1);
    int k = i - 1;
    for (int j = i; j <= n; ++j) {
      if (t < qi(j)) {
        t = qi(j);
        k = j;
      }
    }
    if (k == i - 1) continue;
    qi(k) = qi(i - 1);
    qi(i - 1) = t;
    for (int j = 1; j <= ncc; ++j) std::swap(cij(i - 1, j), cij(k, j));
    for (int j = 1; j <= nrv; ++j) std::swap(vij(j, i - 1), vij(j, k));
  }
  return true;
}

}  // namespace

void SVDSolver(float* a, int lda, int mm, int nn, float* b, int ldb, int nb, float* s, int& errorFlag,
               Console& console) {
  errorFlag = 0;
  if (mm <= 0 || nn <= 0) return;
  assert(nn <= kSvdMaxOrder && std::max(mm, nn) <= lda);
  auto aij = [&](int i, int j) -> float& { return a[(i - 1) + (j - 1) * lda]; };
  auto bik = [&](int i, int k) -> float& { return b[(i - 1) + (k - 1) * ldb]; };
  float* q = s;            // diagonal, then the singular values
  float* e = s + nn;       // superdiagonal
  float* up = s + 2 * nn;  // pivots of the right Householder transformations

  // Columns that are entirely zero go to the right end: column j takes the contents of the last
  // non-zero column n, which counts as zero from then on. exchanged[n] records j.
  std::array<int, kSvdMaxOrder + 1> exchanged{};
  int n = nn;
  for (int j = nn; j >= 1; --j) {
    bool zero = true;
    for (int i = 1; i <= mm && zero; ++i) zero = aij(i, j) == 0.0f;
    if (!zero) continue;
    if (j != n)
      for (int i = 1; i <= mm; ++i) aij(i, j) = aij(i, n);
    exchanged[static_cast<size_t>(n)] = j;
    --n;
  }

  int ns = 0;
  if (n > 0) {
    // Rows that are entirely zero go to the bottom, with their right-hand sides.
    int m = mm;
    for (int i = 1; i <= n && i < m;) {
      bool zero = true;
      for (int j = 1; j <= n && zero; ++j) zero = aij(i, j) == 0.0f;
      if (!zero) {
        ++i;
        continue;
      }
      for (int k = 1; k <= nb; ++k) std::swap(bik(i, k), bik(m, k));
      for (int j = 1; j <= n; ++j) aij(i, j) = aij(m, j);
      if (m <= n)
        for (int j = 1; j <= n; ++j) aij(m, j) = 0.0f;
      --m;
    }

    // Householder bidiagonalisation H(l)...H(1) A Q(1)...Q(n-2) = upper bidiagonal; the left
    // transformations are applied to B at once, the right ones kept in the rows of A.
    const int l = std::min(m, n);
    for (int j = 1; j <= l; ++j) {
      if (j < m) {
        float pivot = 0.0f;
        h12(1, j, j + 1, m, &aij(1, j), 1, pivot, j < n ? &aij(1, j + 1) : nullptr, 1, lda, n - j);
        h12(2, j, j + 1, m, &aij(1, j), 1, pivot, b, 1, ldb, nb);
      }
      if (j < n - 1)
        h12(1, j + 1, j + 2, n, &aij(j, 1), lda, up[j - 1], j < m ? &aij(j + 1, 1) : nullptr, lda, 1, m - j);
    }

    for (int j = 2; j <= n; ++j) {
      q[j - 1] = aij(j, j);
      e[j - 1] = aij(j - 1, j);
    }
    q[0] = aij(1, 1);
    ns = n;
    if (m < n) {
      // A wide block: the superdiagonal element of row m becomes the last of a square
      // bidiagonal matrix whose last diagonal element is zero.
      ns = m + 1;
      q[ns - 1] = 0.0f;
      e[ns - 1] = aij(m, m + 1);
    }

    // W = Q(1)...Q(n-2), built from the right end in the first n rows of A.
    for (int i = n; i >= 1; --i) {
      if (i <= std::min(m, n - 2)) h12(2, i + 1, i + 2, n, &aij(i, 1), lda, up[i - 1], &aij(1, i + 1), 1, lda, n - i);
      for (int j = 1; j <= n; ++j) aij(i, j) = 0.0f;
      aij(i, i) = 1.0f;
    }

    if (!qrbd(q, e, ns, a, lda, n, b, ldb, nb)) {
      console.errorLine(ListLine() << "Convergence failure in qr bidiagonal svd routine.");
      errorFlag = 1;
      return;
    }
  }
  for (int j = ns + 1; j <= nn; ++j) q[j - 1] = 0.0f;
  if (n == nn) return;

  // V of the exchanged problem is diag(V_n, I). The exchanges were transpositions of columns,
  // so V of A is that matrix with the same rows transposed, the last exchange undone first.
  for (int j = 1; j <= n; ++j)
    for (int i = n + 1; i <= nn; ++i) aij(i, j) = 0.0f;
  for (int j = n + 1; j <= nn; ++j)
    for (int i = 1; i <= nn; ++i) aij(i, j) = i == j ? 1.0f : 0.0f;
  for (int p = n + 1; p <= nn; ++p) {
    const int i = exchanged[static_cast<size_t>(p)];
    if (i == p) continue;
    for (int j = 1; j <= nn; ++j) std::swap(aij(i, j), aij(p, j));
  }
}

}  // namespace talvor
