#pragma once
// The kernel library's C interface: the one analysis entry `talvorg` with its eight by-reference
// arguments, and the routines beside it. The library and the desktop program both include this
// header, so a change of a prototype or of an array size breaks the build on both sides at once.
// The library exports exactly what is declared here.

#include <stdint.h>

#ifdef __cplusplus
#define TALVORG_EXTERN extern "C"
#else
#define TALVORG_EXTERN
#endif
#define TALVORG_API TALVORG_EXTERN __attribute__((visibility("default")))

// Sizes of the arrays the caller passes.
enum {
  TALVORG_MAX_SCAN_PARAMETERS = 20,  // entries of `logic` and `field`
  TALVORG_RANGE_VALUES = 3,          // per scanned parameter in `ranges`: lower, upper, step
  TALVORG_LEVEL_EXPERIMENTS = 100,   // `levels` holds two blocks of this many values
  TALVORG_LEVEL_BLOCKS = 2           // 0.67 levels at (e-1), 0.9772 levels at 100 + (e-1)
};

// One run of the kernel in the current directory. `mode` 0 analyses or simulates t.ans, 1 scans
// `count` parameters (logic numbers in `logic`, their ranges in `ranges`) and returns two
// chi-square levels per experiment in `levels`. The console text goes to output.txt, errors to
// error.txt; the call always returns.
TALVORG_API void talvorg(int32_t* seed, double* noise, int32_t* count, int32_t* logic, int32_t* field, int32_t* mode,
                         double* ranges, double* levels);

// Where a running call has got to, reported through the progress callback on the thread that
// runs the call.
typedef struct TalvorgProgress {
  int32_t iteration;       // fit iteration, from 1
  double chi_square;       // global chi-square of the values that iteration starts from
  int32_t scan_parameter;  // scanned parameter 1..count; 0 outside a confidence scan
  int32_t scan_point;      // grid value scan_point of scan_points
  int32_t scan_points;
  int32_t refit;  // Monte Carlo samples or multistart fits ended, of refits; 0 outside them
  int32_t refits;
} TalvorgProgress;

typedef void (*TalvorgProgressCallback)(const TalvorgProgress* progress, void* user);

// Sets (or, with a null callback, removes) the routine told of progress by every later call.
// The callback must return promptly and must not call talvorg; it may call
// talvorg_set_progress (a change takes effect from the next report) and talvorg_cancel.
// In a fit it is told after every iteration's evaluation, with the chi-square of the values
// that iteration starts from; in a confidence scan whenever the grid value being recorded moves,
// the parameter and point rising in order.
TALVORG_API void talvorg_set_progress(TalvorgProgressCallback callback, void* user);

// Asks the call in progress, from any thread, to stop as the console operator's S does: the fit
// ends with the values reached and its results are written; a confidence scan ends after the
// current refit with its blocks closed, its limits only for the parameters it finished. The
// call's status is then TALVORG_STATUS_STOPPED. Every call starts without a request, so one made while
// no call runs is dropped; a caller that may cancel before the call is under way asks again
// from its progress callback.
TALVORG_API void talvorg_cancel(void);

// The analysis of talvorg mode 0, then `samples` Monte Carlo refits of
// synthetic data sets made from the fit (`method` 0: parametric, Gaussian noise of each point's
// sigma; 1: the fit's standardised residuals drawn again), sample i seeded from (`seed`, i).
// The intervals go to the fit summary t.json, the samples to t.mc. Same folder, files, progress
// (refit, refits), cancel (the samples made are kept) and status as talvorg.
TALVORG_API void talvorg_monte_carlo(int32_t* samples, int32_t* seed, int32_t* method);

// The analysis of talvorg mode 0, then fits from `starts` starts spread over the parameters'
// ranges by a Latin hypercube drawn from `seed`. When a lower minimum than the fit from the
// start values exists, the result files and t.json hold it (t.json keeps the fit from the start
// values in its multistart block). Same folder, files, progress, cancel and status as talvorg.
TALVORG_API void talvorg_multistart(int32_t* starts, int32_t* seed);

// Compares `count` fit summaries (t.json files, or project folders holding one) of the same
// data by information criteria and nested F tests. Returns 0 with the table in `text`, or 2
// with the reason (the summary and what is wrong) there; `text` is cut to `size` - 1 bytes and
// ended by a NUL. Reads the summaries only: no file written, the current folder untouched.
TALVORG_API int32_t talvorg_compare(const char* const* paths, int32_t count, char* text, int32_t size);

typedef void (*TalvorgMonteCarloEntry)(int32_t*, int32_t*, int32_t*);
typedef int32_t (*TalvorgCompareEntry)(const char* const*, int32_t, char*, int32_t);
typedef void (*TalvorgMultistartEntry)(int32_t*, int32_t*);

typedef void (*TalvorgEntry)(int32_t*, double*, int32_t*, int32_t*, int32_t*, int32_t*, double*, double*);
typedef void (*TalvorgSetProgressEntry)(TalvorgProgressCallback, void*);
typedef void (*TalvorgCancelEntry)(void);

// Outcome of the last `talvorg` call in this process, for a caller that cannot rely on
// error.txt (a folder that cannot be written holds neither output.txt nor error.txt).
enum {
  TALVORG_STATUS_NO_CALL = -1,  // talvorg has not been called yet
  TALVORG_STATUS_OK = 0,        // the run ended without an error line
  TALVORG_STATUS_ERROR = 1,     // the run wrote error lines (the text below, as in error.txt)
  TALVORG_STATUS_NO_FILES = 2,  // output.txt or error.txt could not be created: nothing ran
  TALVORG_STATUS_ABNORMAL = 3,  // an unexpected failure stopped the run (fort.101/fort.102 written if possible)
  TALVORG_STATUS_STOPPED = 4    // stopped by talvorg_cancel: what the fit, scan or simulation reached is written
};

// Returns the status of the last call and copies its error text (the error lines, each ended
// by '\n'; empty after TALVORG_STATUS_OK) into `text`, cut to `size` - 1 bytes and always ended
// by a NUL when `size` > 0. `text` may be null when `size` is 0. The return value is the status;
// the full length of the error text is found by calling again with a larger buffer until the
// copied text is shorter than `size` - 1.
TALVORG_API int32_t talvorg_last_status(char* text, int32_t size);

typedef int32_t (*TalvorgStatusEntry)(char*, int32_t);

#undef TALVORG_API
