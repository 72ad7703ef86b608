/* The library as a C caller sees it, through its one public header: a confidence scan of the
 * dimer example's two free parameters, fitted first in the same call, with a progress routine.
 *
 * - The reports of the fit carry the chi-square that the console shows for the same iteration;
 *   those of the scan name every recorded grid value, parameter and point rising.
 * - A routine that removes itself while it is being called returns, and the call completes.
 * - A scan cancelled from the routine ends with TALVORG_STATUS_STOPPED, t.json says
 *   "scan_stopped" and t.lim ends with "stopped".
 *
 * Usage: talvorg_c_test EXAMPLES_DIR   (exit status 0 when every check holds)
 */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "library/talvorg.h"

/* Counts the checks that failed; main turns it into the exit status, so one failure does not stop
   the checks that follow. */
static int failures = 0;

/* A failed condition is printed with its source line and counted, and the test goes on. The
   do/while wrapper lets a CHECK stand as a single statement, for example after an if with no
   braces. */
#define CHECK(condition, ...)                             \
  do {                                                    \
    if (!(condition)) {                                   \
      fprintf(stderr, "talvorg_c_test.c:%d: ", __LINE__); \
      fprintf(stderr, __VA_ARGS__);                       \
      fputc('\n', stderr);                                \
      ++failures;                                         \
    }                                                     \
  } while (0)

/* The whole of a file as a string (empty when it cannot be read); the caller frees it. */
static char* slurp(const char* name) {
  /* An unreadable file still gives an allocated empty string, so callers can always search it and
     free it. */
  FILE* in = fopen(name, "rb");
  size_t size = 0, capacity = 4096;
  char* text = malloc(capacity);
  if (text == NULL) abort();
  if (in != NULL) {
    size_t got;
    /* Each read leaves one byte free for the final '\0'. */
    while ((got = fread(text + size, 1, capacity - size - 1, in)) > 0) {
      size += got;
      /* The buffer grows once fewer than two bytes are free, so the next read can ask for at least
         one byte. For example, with a capacity of 4096 a 4095-byte file fills size to 4095, the
         capacity becomes 8192, and the next read returns 0. */
      if (capacity - size < 2) {
        capacity *= 2;
        text = realloc(text, capacity);
        if (text == NULL) abort();
      }
    }
    fclose(in);
  }
  /* There is always room here because of the spare byte kept above. */
  text[size] = '\0';
  return text;
}

static int copy(const char* from, const char* to) {
  char* text = slurp(from);
  FILE* out = fopen(to, "wb");
  /* An empty or unreadable source counts as a failure, although the destination has already been
     created empty. */
  int ok = out != NULL && text[0] != '\0' && fputs(text, out) >= 0;
  /* fclose is checked because data flushed at close can fail to be written. */
  if (out != NULL) ok = fclose(out) == 0 && ok;
  free(text);
  return ok;
}

/* kMaxReports bounds the stored reports; kMaxIterations bounds the table of console chi-squares,
   which is indexed by iteration. */
enum { kMaxReports = 4096, kMaxIterations = 1000 };

/* count keeps rising past kMaxReports, so an overflow shows up in a check. A cancelParameter of 0
   means never cancel, because the fit's reports carry scan_parameter 0. */
struct Reports {
  int count;
  TalvorgProgress all[kMaxReports];
  int removeItself;
  int cancelParameter, cancelPoint;
};

static void onProgress(const TalvorgProgress* progress, void* user) {
  struct Reports* reports = (struct Reports*)user;
  /* Only the first kMaxReports reports are kept, but every report is counted. */
  if (reports->count < kMaxReports) reports->all[reports->count] = *progress;
  ++reports->count;
  if (reports->removeItself) talvorg_set_progress(NULL, NULL);
  if (reports->cancelParameter != 0 && progress->scan_parameter == reports->cancelParameter &&
      progress->scan_point == reports->cancelPoint)
    talvorg_cancel();
}

/* A fresh t.ans, then a fit and a scan of deltaG 6.3 .. 6.7 and the dimer's signal 1.9 .. 2.1. */
static int32_t scan(const char* examples) {
  /* Each call copies t.ans again, so every scan starts from the example's values and not from the
     previous call's fit. count 2 and mode 1 ask for a scan of two parameters. ranges holds one
     first, last, step triple per parameter, and levels starts at zero for the library to fill. */
  char path[4096];
  snprintf(path, sizeof path, "%s/dimer-titration/t.ans", examples);
  /* -100 is no library status, so a missing example makes the caller's status check fail. */
  if (!copy(path, "t.ans")) return -100;
  int32_t seed = 0, count = 2, mode = 1;
  double noise = 0.0;
  int32_t logic[TALVORG_MAX_SCAN_PARAMETERS] = {1, 2};
  int32_t field[TALVORG_MAX_SCAN_PARAMETERS] = {1, 2};
  double ranges[TALVORG_MAX_SCAN_PARAMETERS * TALVORG_RANGE_VALUES] = {6.3, 6.72, 0.05, 1.9, 2.12, 0.05};
  double levels[TALVORG_LEVEL_EXPERIMENTS * TALVORG_LEVEL_BLOCKS] = {0};
  talvorg(&seed, &noise, &count, logic, field, &mode, ranges, levels);
  /* With no buffer, only the status code is wanted. */
  return talvorg_last_status(NULL, 0);
}

/* The recorded points of t.con, parameter by parameter (a line of dashes closes each). */
static int recordedPoints(int points[3]) {
  /* Index 0 of points is unused so that parameter numbers index it directly. Lines after the
     second dashed line are not counted, and strtok skips empty lines. */
  char* con = slurp("t.con");
  int parameter = 1, total = 0;
  points[1] = points[2] = 0;
  for (char* line = strtok(con, "\n"); line != NULL; line = strtok(NULL, "\n")) {
    if (strstr(line, "---") != NULL) {
      ++parameter;
    } else if (parameter <= 2) {
      ++points[parameter];
      ++total;
    }
  }
  free(con);
  return total;
}

static void progressRisesAndCoversEveryPoint(const char* examples) {
  /* The array is static because 4096 reports are large for the stack, so memset is needed to reset
     it on each call. */
  static struct Reports reports;
  memset(&reports, 0, sizeof reports);
  talvorg_set_progress(onProgress, &reports);
  const int32_t status = scan(examples);
  talvorg_set_progress(NULL, NULL);
  CHECK(status == TALVORG_STATUS_OK, "scan status %d", (int)status);
  CHECK(reports.count <= kMaxReports, "%d reports", reports.count);

  /* The chi-square the console printed for each iteration of the fit, before the scan. */
  static double shown[kMaxIterations];
  /* -1 marks an iteration the console never showed, which the check on fit reports rejects. */
  for (int i = 0; i < kMaxIterations; ++i) shown[i] = -1.0;
  char* output = slurp("output.txt");
  char* scanStart = strstr(output, "RIGOROUS ERROR ANALYSIS IN PROGRESS");
  /* Cutting the text where the scan begins keeps only the fit's lines, so any line of the same
     form printed during the scan cannot overwrite shown. */
  if (scanStart != NULL) *scanStart = '\0';
  /* Stepping one character past each match lets strstr find the next one. */
  for (char* at = output; (at = strstr(at, " Global chisquare iteration # ")) != NULL; ++at) {
    int iteration = 0;
    double chi = 0.0;
    if (sscanf(at, " Global chisquare iteration # %d = %lf", &iteration, &chi) == 2 && iteration >= 0 &&
        iteration < kMaxIterations)
      shown[iteration] = chi;
  }
  free(output);

  int points[3];
  const int recorded = recordedPoints(points);
  CHECK(recorded > 10, "only %d points recorded", recorded);
  int fitReports = 0, scanReports = 0, lastParameter = 0, lastPoint = 0;
  for (int r = 0; r < reports.count && r < kMaxReports; ++r) {
    const TalvorgProgress* p = &reports.all[r];
    if (p->scan_parameter == 0) {
      ++fitReports;
      /* The squared form is a relative test: |reported − shown| ≤ 1e-6 · shown. For example, a
         shown value of 250 allows a difference of 0.00025. */
      CHECK(p->iteration >= 1 && p->iteration < kMaxIterations && shown[p->iteration] > 0.0 &&
                (p->chi_square - shown[p->iteration]) * (p->chi_square - shown[p->iteration]) <=
                    1e-12 * shown[p->iteration] * shown[p->iteration],
            "iteration %d reported chi-square %g, the console shows %g", (int)p->iteration, p->chi_square,
            p->iteration >= 1 && p->iteration < kMaxIterations ? shown[p->iteration] : -1.0);
      continue;
    }
    /* The pair (parameter, point) must never go down. */
    CHECK(p->scan_parameter > lastParameter || (p->scan_parameter == lastParameter && p->scan_point >= lastPoint),
          "report %d went back to parameter %d point %d", r, (int)p->scan_parameter, (int)p->scan_point);
    /* Repeated reports of one grid value are counted once. */
    if (p->scan_parameter != lastParameter || p->scan_point != lastPoint) {
      ++scanReports;
      CHECK(p->scan_parameter <= 2 && p->scan_points == points[p->scan_parameter],
            "parameter %d: %d points reported, %d recorded", (int)p->scan_parameter, (int)p->scan_points,
            p->scan_parameter <= 2 ? points[p->scan_parameter] : -1);
      /* A new parameter must start at point 1, and each later point must follow the previous one
         with no gap. */
      CHECK(p->scan_point == (p->scan_parameter == lastParameter ? lastPoint + 1 : 1),
            "parameter %d: point %d follows point %d", (int)p->scan_parameter, (int)p->scan_point, lastPoint);
    }
    lastParameter = p->scan_parameter;
    lastPoint = p->scan_point;
  }
  CHECK(fitReports > 0, "no report of the fit");
  /* Together with the checks above, every recorded grid value is reported exactly once. */
  CHECK(scanReports == recorded, "%d grid values reported, %d recorded", scanReports, recorded);
}

static void callbackThatRemovesItselfReturns(const char* examples) {
  static struct Reports reports;
  memset(&reports, 0, sizeof reports);
  reports.removeItself = 1;
  talvorg_set_progress(onProgress, &reports);
  const int32_t status = scan(examples);
  CHECK(status == TALVORG_STATUS_OK, "status %d after the routine removed itself", (int)status);
  /* The routine drops itself at its first report, which is why no talvorg_set_progress(NULL, NULL)
     follows. */
  CHECK(reports.count == 1, "%d reports after the routine removed itself", reports.count);
  /* t.lim shows that the scan finished after the routine was gone. */
  CHECK(access("t.lim", F_OK) == 0, "no t.lim");
}

static void cancelledScanSaysItStopped(const char* examples) {
  static struct Reports reports;
  memset(&reports, 0, sizeof reports);
  reports.cancelParameter = 1;
  /* The third point of the first parameter comes before any parameter finishes, so t.lim can hold
     nothing but the stop. */
  reports.cancelPoint = 3;
  talvorg_set_progress(onProgress, &reports);
  const int32_t status = scan(examples);
  talvorg_set_progress(NULL, NULL);
  char text[4096];
  CHECK(status == TALVORG_STATUS_STOPPED, "status %d after a cancel (%s)", (int)status,
        (talvorg_last_status(text, sizeof text), text));
  char* json = slurp("t.json");
  CHECK(strstr(json, "\n  \"scan_stopped\": true") != NULL, "t.json does not say scan_stopped:\n%s", json);
  free(json);
  char* lim = slurp("t.lim");
  CHECK(strcmp(lim, "stopped\n") == 0, "t.lim of a scan stopped in its first parameter: \"%s\"", lim);
  free(lim);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: talvorg_c_test EXAMPLES_DIR\n");
    return 2;
  }
  char examples[4096];
  /* The absolute path keeps the examples reachable after the chdir below. */
  if (realpath(argv[1], examples) == NULL) return 2;
  /* mkdtemp replaces the X's. The name holds spaces, so the library runs in a path with spaces. */
  char folder[] = "/tmp/talvorg c test XXXXXX";
  if (mkdtemp(folder) == NULL || chdir(folder) != 0) return 2;
  char from[4200];
  snprintf(from, sizeof from, "%s/dimer-titration/dimerm.ans", examples);
  /* The library reads its inputs from the current folder; the nosim table serves as global.tbl. */
  CHECK(copy(from, "dimerm.ans"), "no model file");
  snprintf(from, sizeof from, "%s/dimer-titration/dimer.dat", examples);
  CHECK(copy(from, "dimer.dat"), "no data file");
  snprintf(from, sizeof from, "%s/settings/nosim.tbl", examples);
  CHECK(copy(from, "global.tbl"), "no settings table");

  progressRisesAndCoversEveryPoint(examples);
  callbackThatRemovesItselfReturns(examples);
  cancelledScanSaysItStopped(examples);

  const char* names[] = {"t.ans",  "dimerm.ans", "dimer.dat", "global.tbl", "t.res",      "t.tmp",    "t.dis",
                         "t.json", "t.con",      "t.cov",     "t.lim",      "output.txt", "error.txt"};
  /* Names that were never written simply fail to unlink. rmdir succeeds only on an empty folder,
     so any unexpected leftover is reported. */
  for (size_t k = 0; k < sizeof names / sizeof names[0]; ++k) unlink(names[k]);
  if (chdir("/") != 0 || rmdir(folder) != 0) fprintf(stderr, "%s is left behind\n", folder);
  if (failures == 0) printf("every check holds\n");
  /* 0 means every check held and 1 means a check failed; 2 is kept for usage and setup errors. */
  return failures == 0 ? 0 : 1;
}
