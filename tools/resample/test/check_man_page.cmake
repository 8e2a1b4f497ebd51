# Installs the built project into a fresh prefix and checks the tool's
# manual there: `man quilvane-resample` finds and renders it with no
# warnings, and it names every long option that --help lists.
#   cmake -DBUILD_DIR= -DWORK_DIR= -DBINDIR= -DMANDIR= -P check_man_page.cmake

find_program(MAN man)
if(NOT MAN)
  message("man page test skipped: man is not installed (Debian: man-db)")
  return()
endif()

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(JOIN ARGV " " cmd)
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
  set(run_errors "${err}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(page ${prefix}/${MANDIR}/man1/quilvane-resample.1)
if(NOT EXISTS ${page})
  message(FATAL_ERROR "not installed: ${MANDIR}/man1/quilvane-resample.1")
endif()

# As a user would look it up, with only the new prefix's manuals on the
# path, in plain ASCII so that options read as typed.
run(${CMAKE_COMMAND} -E env LC_ALL=C MANWIDTH=80 MANPATH=${prefix}/${MANDIR}
  ${MAN} --warnings -P cat quilvane-resample)
set(text "${run_output}")
if(NOT run_errors STREQUAL "")
  message(FATAL_ERROR "man warns:\n${run_errors}")
endif()
foreach(part "QUILVANE-RESAMPLE(1)" "SYNOPSIS" "OPTIONS" "EXIT STATUS" ".NAME.quilvane-partial-XXXXXX")
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual has no '${part}':\n${text}")
  endif()
endforeach()

# The installed tool runs, and each long option of its help is in the
# manual.
run(${prefix}/${BINDIR}/quilvane-resample --help)
string(REGEX MATCHALL "--[a-z][a-z-]*" options "${run_output}")
list(REMOVE_DUPLICATES options)
list(LENGTH options count)
if(count LESS 15)
  message(FATAL_ERROR "too few options read from --help: ${options}")
endif()
foreach(option ${options})
  string(FIND "${text}" "${option}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual does not mention ${option}")
  endif()
endforeach()
message(STATUS "man quilvane-resample: ${count} options of --help found in the manual")
