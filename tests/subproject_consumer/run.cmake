# Builds TarvelModel as a static library inside a parent project and runs
# the parent's client; the parent gets no install rules of the library
# unless it asks for them with TARVEL_INSTALL. Then installs that static
# library and builds the client of install_consumer against it with
# find_package, as a user of a static package would.
file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/parent)
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/subproject_consumer -B ${build}
    -DTARVEL_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_BUILD_TYPE=Debug -DCMAKE_INSTALL_PREFIX=${prefix}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "parent configure failed: ${rc}\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} -j 2
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "parent build failed: ${rc}\n${out}")
endif()
execute_process(COMMAND ${build}/client RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "installed client")
  message(FATAL_ERROR "the parent's client failed: ${rc}\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "parent install failed: ${rc}\n${out}")
endif()
if(EXISTS ${prefix})
  file(GLOB_RECURSE installed ${prefix}/*)
  message(FATAL_ERROR "the library installed files into its parent's install: ${installed}")
endif()

# Asked for, the install rules give a static package for find_package.
execute_process(COMMAND ${CMAKE_COMMAND} -DTARVEL_INSTALL=ON ${build} RESULT_VARIABLE rc OUTPUT_QUIET
  ERROR_VARIABLE out)
if(rc EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} -j 2 RESULT_VARIABLE rc OUTPUT_QUIET
    ERROR_VARIABLE out)
endif()
if(rc EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE out)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the install asked for failed: ${rc}\n${out}")
endif()
file(GLOB_RECURSE archive ${prefix}/*/libTarvelModel.a)
file(GLOB_RECURSE shared ${prefix}/*/libTarvelModel.so*)
if(NOT archive OR shared)
  message(FATAL_ERROR "the static install holds archive '${archive}', shared '${shared}'")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install_consumer/client -B ${WORK_DIR}/client
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Debug
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/client RESULT_VARIABLE rc OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the client of the static package does not build: ${rc}\n${out}")
endif()
# The library's code is in the client: it finds the catalogs in the data
# directory it was configured to be installed to.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QelInstallPath ${WORK_DIR}/client/client
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "CreateMetric Units.Length: 0 <Length in metres>")
  message(FATAL_ERROR "the client of the static package failed: ${rc}\n${out}")
endif()
# pkg-config's static link line holds what the archive needs.
find_program(PKG_CONFIG_EXECUTABLE pkg-config)
if(PKG_CONFIG_EXECUTABLE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
      ${PKG_CONFIG_EXECUTABLE} --static --cflags --libs TarvelModel
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  if(rc EQUAL 0)
    execute_process(COMMAND ${CXX_COMPILER} -std=c++17 ${SOURCE_DIR}/tests/install_consumer/client/main.cpp
        ${flags} -o ${WORK_DIR}/pkg-config-client
      RESULT_VARIABLE rc OUTPUT_VARIABLE said ERROR_VARIABLE said)
  endif()
  if(rc EQUAL 0)
    execute_process(COMMAND ${WORK_DIR}/pkg-config-client RESULT_VARIABLE rc OUTPUT_VARIABLE said
      ERROR_VARIABLE said)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "a client linked with pkg-config --static fails: ${rc} ${flags}\n${said}")
  endif()
endif()
message(STATUS "static library as a subproject and as a package: ${out}")
