# Compiles one layer probe with the build's own command for it and checks the outcome.
# -DCOMMANDS=<compile_commands.json> -DSOURCE=<probe source> -DHEADER=<the header it
# includes> -DOUTCOME=BUILDS|FAILS
file(READ "${COMMANDS}" json)
# The probe's entry, found by its file name (the list is long; parse only that entry).
string(FIND "${json}" "\"file\": \"${SOURCE}\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no compile command for ${SOURCE}")
endif()
string(SUBSTRING "${json}" 0 ${at} before)
string(FIND "${before}" "{" start REVERSE)
string(SUBSTRING "${json}" ${start} -1 rest)
string(FIND "${rest}" "}" end)
math(EXPR end "${end} + 1")
string(SUBSTRING "${rest}" 0 ${end} entry)
string(JSON command GET "${entry}" command)
string(JSON directory GET "${entry}" directory)

# Only whether it compiles: no object file, no dependency file.
separate_arguments(arguments UNIX_COMMAND "${command}")
list(FILTER arguments EXCLUDE REGEX "^-(MD|MT|MF|o)$|\\.(o|d)$")
list(FILTER arguments EXCLUDE REGEX "ccache$")
execute_process(COMMAND ${arguments} -fsyntax-only WORKING_DIRECTORY "${directory}"
  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)

string(FIND "${errors}" "${HEADER}: No such file or directory" missing)
if(OUTCOME STREQUAL "FAILS")
  if(status EQUAL 0 OR missing EQUAL -1)
    message(FATAL_ERROR "\"${HEADER}\" should not be reachable here:\n${errors}")
  endif()
  message(STATUS "refused, as it should be: ${HEADER}")
elseif(NOT status EQUAL 0)
  message(FATAL_ERROR "\"${HEADER}\" should build here:\n${errors}")
else()
  message(STATUS "built: ${HEADER}")
endif()
