# Installs the npm package @duckdb/node-api into FOLDER (the DuckDB tests of
# the exported tables read it from FOLDER/node_modules), once per build
# folder:
#
#     cmake -DFOLDER=<build>/duckdb -P cmake/TarvelDuckDBInstall.cmake
#
# Fails with npm's own output when the package cannot be installed (an
# offline machine: configure with -DTARVEL_TEST_DUCKDB=OFF). A failure is
# kept for five minutes, so that the tests of one run share its answer
# instead of each waiting for npm again.
if(NOT FOLDER)
  message(FATAL_ERROR "FOLDER is not set")
endif()
set(module ${FOLDER}/node_modules/@duckdb/node-api/package.json)
set(failure ${FOLDER}/npm-install-failure.txt)
file(MAKE_DIRECTORY ${FOLDER})
# Tests run in parallel: one installs while the others wait.
file(LOCK ${FOLDER}/.install-lock GUARD PROCESS)
if(EXISTS ${module})
  file(REMOVE ${failure})
  return()
endif()
set(advice "-DTARVEL_TEST_DUCKDB=OFF leaves the DuckDB tests out of an offline build")
if(EXISTS ${failure})
  file(TIMESTAMP ${failure} failed_at "%s" UTC)
  string(TIMESTAMP now "%s" UTC)
  math(EXPR age "${now} - ${failed_at}")
  if(age LESS 300)
    file(READ ${failure} said)
    message(FATAL_ERROR "npm could not install @duckdb/node-api ${age} s ago (${advice}; "
      "removing ${failure} lets it try again at once):\n${said}")
  endif()
endif()
find_program(NPM npm)
if(NOT NPM)
  file(WRITE ${failure} "npm is not installed (scripts/deps.sh installs nodejs and npm)\n")
  message(FATAL_ERROR "npm is not installed (scripts/deps.sh installs nodejs and npm; ${advice})")
endif()
# Few and short retries: an offline machine answers within a minute.
execute_process(COMMAND ${NPM} install --no-audit --no-fund --fetch-retries=1 --fetch-retry-mintimeout=2000
    --fetch-retry-maxtimeout=10000 --fetch-timeout=60000 --prefix ${FOLDER} @duckdb/node-api
  RESULT_VARIABLE rc OUTPUT_VARIABLE said ERROR_VARIABLE said TIMEOUT 900)
if(NOT rc EQUAL 0 OR NOT EXISTS ${module})
  file(WRITE ${failure} "status ${rc}\n${said}")
  message(FATAL_ERROR "npm could not install @duckdb/node-api (status ${rc}; ${advice}):\n${said}")
endif()
file(REMOVE ${failure})
