# cmake -DSQLITE3=... -DOUTPUT=... -DSOURCES="a.sql;b.sql" -P BuildDatabase.cmake
# Runs the SQL files in order in one transaction into a fresh file, and only
# replaces OUTPUT when every statement succeeded.
set(tmp "${OUTPUT}.tmp")
set(script "${OUTPUT}.build.sql")
file(REMOVE "${tmp}" "${script}")
file(WRITE "${script}" "PRAGMA journal_mode=OFF;\nBEGIN;\n")
foreach(src IN LISTS SOURCES)
  file(READ "${src}" text)
  file(APPEND "${script}" "${text}\n")
endforeach()
file(APPEND "${script}" "COMMIT;\n")
execute_process(
  COMMAND "${SQLITE3}" -batch -bail "${tmp}"
  INPUT_FILE "${script}"
  RESULT_VARIABLE rc
  ERROR_VARIABLE err
  OUTPUT_QUIET)
file(REMOVE "${script}")
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  file(REMOVE "${tmp}")
  message(FATAL_ERROR "Building ${OUTPUT} failed: ${err}")
endif()
file(RENAME "${tmp}" "${OUTPUT}")
