#pragma once
// Singular value decomposition of the fit's damped, scaled normal equations: the Golub-Reinsch
// method as Lawson and Hanson give it (Solving Least Squares Problems, 1974): Householder
// bidiagonalisation with the right-hand sides transformed along, then implicitly shifted QR
// sweeps on the bidiagonal matrix. All arithmetic is 32-bit; the caller supplies every array.

namespace talvor {

class Console;

// The largest system the fit hands over: one row and column per fitting parameter.
constexpr int kSvdMaxOrder = 61;

// Decomposes the m x n matrix A = U S V^T and transforms the right-hand sides by U^T.
//
// Inputs:
//   a    m x n matrix stored column by column, element (i, j) (1-based) at a[(i-1) + (j-1)*lda];
//        lda >= max(m, n). The fit passes lda = 61 and m = n.
//   b    nb right-hand sides of m values, side k element i at b[(i-1) + (k-1)*ldb]; nb may be 0.
//   s    work space of at least 3 * n values.
// Outputs:
//   a    V: the first n rows and columns hold the right singular vectors, column j for
//        singular value j.
//   b    U^T b for every side.
//   s    s[0..n-1]: the singular values, non-negative; those of the non-zero part of A in
//        non-increasing order, then the zeros of the columns that are entirely zero.
//   errorFlag  0, or 1 when the QR sweeps did not converge within 10 x n sweeps; then the line
//        " Convergence failure in qr bidiagonal svd routine." has gone to the console and a, b
//        and s hold partial results.
// Nothing is done when m or n is 0 or less (errorFlag 0).
void SVDSolver(float* a, int lda, int m, int n, float* b, int ldb, int nb, float* s, int& errorFlag, Console& console);

}  // namespace talvor
