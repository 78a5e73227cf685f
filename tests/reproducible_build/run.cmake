# Two builds of one commit in different folders give the same installed
# bytes: the sources are copied to another folder, built there in a build
# folder of another name with the settings of this build, and both builds
# are staged; every installed file must be the same, and none may name a
# folder of either build.
file(REMOVE_RECURSE ${WORK_DIR})
set(copy ${WORK_DIR}/another-source-folder)
set(build ${WORK_DIR}/another-source-folder/elsewhere-build)
file(MAKE_DIRECTORY ${copy})
foreach(part CMakeLists.txt cmake include src resources tools examples)
  file(COPY ${SOURCE_DIR}/${part} DESTINATION ${copy})
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${copy} -B ${build}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DBUILD_SHARED_LIBS=${SHARED} -DTARVEL_LTO=${LTO}
    -DTARVEL_BUILD_TOOLS=${TOOLS} -DTARVEL_BUILD_EXAMPLES=${EXAMPLES} -DTARVEL_BUILD_TESTS=OFF
    -DTARVEL_STRICT_WARNINGS=${STRICT_WARNINGS} -DTARVEL_WERROR=${WERROR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure of the second build failed: ${rc}\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} -j 2
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the second build failed: ${rc}\n${out}")
endif()
foreach(side first second)
  if(side STREQUAL "first")
    set(tree ${BINARY_DIR})
  else()
    set(tree ${build})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${tree} --prefix ${WORK_DIR}/${side}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install of the ${side} build failed: ${rc}\n${out}")
  endif()
  file(GLOB_RECURSE files_${side} LIST_DIRECTORIES false RELATIVE ${WORK_DIR}/${side} ${WORK_DIR}/${side}/*)
  list(SORT files_${side})
endforeach()
if(NOT files_first STREQUAL files_second)
  message(FATAL_ERROR "the builds install different files:\n${files_first}\n${files_second}")
endif()
set(differ)
foreach(file IN LISTS files_first)
  file(SHA256 ${WORK_DIR}/first/${file} a)
  file(SHA256 ${WORK_DIR}/second/${file} b)
  if(NOT a STREQUAL b)
    list(APPEND differ ${file})
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "installed files that differ between the builds: ${differ}")
endif()
include(${SOURCE_DIR}/cmake/TarvelBuildPaths.cmake)
tarvel_check_no_build_paths(${WORK_DIR}/first ${SOURCE_DIR} ${BINARY_DIR} ${copy} ${build})
tarvel_check_no_build_paths(${WORK_DIR}/second ${SOURCE_DIR} ${BINARY_DIR} ${copy} ${build})
list(LENGTH files_first count)
message(STATUS "${count} installed files, the same bytes from both builds")
