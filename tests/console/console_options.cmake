# Runs the console kernel as a user would from a shell: the two describing options print and
# exit 0, an unknown argument is refused, and without arguments the program still starts an
# analysis (in an empty folder it reports the missing settings table, as it always has).
# Variables: TALVOR (the program), VERSION (the project version), WORK (a scratch folder).

function(run_talvor out_var code_var)
  execute_process(COMMAND ${TALVOR} ${ARGN} WORKING_DIRECTORY ${WORK} INPUT_FILE /dev/null
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code TIMEOUT 60)
  set(${out_var} "${out}${err}" PARENT_SCOPE)
  set(${code_var} "${code}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

run_talvor(out code --version)
string(FIND "${out}" "talvor ${VERSION}" at)
if(NOT code EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "--version: exit ${code}, expected 0 and \"talvor ${VERSION}\"; printed:\n${out}")
endif()

foreach(option --help -h)
  run_talvor(out code ${option})
  string(FIND "${out}" "Usage: talvor" usage)
  string(FIND "${out}" "global.tbl" names_settings)
  if(NOT code EQUAL 0 OR usage EQUAL -1 OR names_settings EQUAL -1)
    message(FATAL_ERROR "${option}: exit ${code}, expected 0 and a usage naming global.tbl; printed:\n${out}")
  endif()
  foreach(result_file t.res t.tmp t.dis t.json t.con t.cov t.lim)
    string(FIND "${out}" "${result_file}" names_result)
    if(names_result EQUAL -1)
      message(FATAL_ERROR "${option}: the usage does not name the result file ${result_file}; printed:\n${out}")
    endif()
  endforeach()
endforeach()

run_talvor(out code --frobnicate)
string(FIND "${out}" "Usage: talvor" usage)
if(code EQUAL 0 OR usage EQUAL -1)
  message(FATAL_ERROR "an unknown argument must be refused with the usage; exit ${code}, printed:\n${out}")
endif()

# The options must not have left files behind, and no analysis may have started.
file(GLOB left ${WORK}/*)
if(left)
  message(FATAL_ERROR "the describing options wrote files: ${left}")
endif()

run_talvor(out code)
string(FIND "${out}" "The file GLOBAL.TBL does not currently exist" missing)
string(FIND "${out}" "Error # 001 (terminating)" error_line)
string(FIND "${out}" "Usage:" usage)
if(NOT code EQUAL 0 OR missing EQUAL -1 OR error_line EQUAL -1 OR NOT usage EQUAL -1)
  message(FATAL_ERROR "without arguments the kernel must run as always; exit ${code}, printed:\n${out}")
endif()
file(REMOVE_RECURSE ${WORK})

# An option of the work after the fit that cannot be read is refused with the usage, before any
# file is touched.
file(MAKE_DIRECTORY ${WORK})
run_talvor(out code --monte-carlo many)
string(FIND "${out}" "--monte-carlo needs a count from 1 to" named)
string(FIND "${out}" "Usage: talvor" usage)
file(GLOB left ${WORK}/*)
if(NOT code EQUAL 2 OR named EQUAL -1 OR usage EQUAL -1 OR left)
  message(FATAL_ERROR "--monte-carlo many must be refused with exit 2 and the usage; exit ${code}, printed:\n${out}")
endif()
file(REMOVE_RECURSE ${WORK})
