# Stages an install of the built tree, then configures, builds and runs a tiny
# client against it.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install_consumer/client
  -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "client configure failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "client build failed: ${rc}")
endif()
# The installed catalogs are found as the style sheet is: the same answer
# with QelInstallPath leading to the installed data and, for the shared
# library, which finds the data beside itself, without the variable.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QelInstallPath=${prefix}/share/TarvelModel ${WORK_DIR}/build/client
  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "client run failed: ${rc} ${out}")
endif()
if(NOT out MATCHES "CreateMetric Units.Length: 0 <Length in metres>")
  message(FATAL_ERROR "the installed catalog is not found:\n${out}")
endif()
if(SHARED)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QelInstallPath ${WORK_DIR}/build/client
    RESULT_VARIABLE rc OUTPUT_VARIABLE without_variable)
  if(NOT rc EQUAL 0 OR NOT without_variable STREQUAL out)
    message(FATAL_ERROR
      "the client answers otherwise without QelInstallPath (${rc}):\n${without_variable}\nthan with it:\n${out}")
  endif()
endif()
if(NOT EXISTS ${prefix}/lib/pkgconfig/TarvelModel.pc AND NOT EXISTS ${prefix}/lib/x86_64-linux-gnu/pkgconfig/TarvelModel.pc)
  message(FATAL_ERROR "pkg-config file not installed")
endif()
# The pkg-config file must point into the staged prefix, not the configured one.
find_program(PKG_CONFIG_EXECUTABLE pkg-config)
if(PKG_CONFIG_EXECUTABLE)
  file(GLOB_RECURSE pcfile ${prefix}/*/TarvelModel.pc)
  get_filename_component(pcdir "${pcfile}" DIRECTORY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pcdir}
    ${PKG_CONFIG_EXECUTABLE} --variable=includedir TarvelModel
    OUTPUT_VARIABLE pcinclude OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${pcinclude}/TarvelModel/TarvelModel.h")
    message(FATAL_ERROR "pkg-config includedir does not lead to the headers: '${pcinclude}'")
  endif()
endif()
# No installed file names a folder of the build machine.
include(${SOURCE_DIR}/cmake/TarvelBuildPaths.cmake)
tarvel_check_no_build_paths(${prefix} ${SOURCE_DIR} ${BINARY_DIR})
message(STATUS "client said: ${out}")
