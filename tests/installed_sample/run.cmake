# Stages an install of the built tree, builds the installed sample client
# against it and runs it without QelInstallPath. The library finds its style
# sheet beside itself, so the report must refer to the staged sheet; every
# option the sample records must show as set.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix} OUTPUT_QUIET
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
set(sample ${prefix}/share/TarvelModel/examples)
if(NOT EXISTS ${sample}/CMakeLists.txt OR NOT EXISTS ${sample}/transfer_report.cpp)
  message(FATAL_ERROR "the sample is not installed in ${sample}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${sample} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix}
  OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sample configure failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sample build failed: ${rc}\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QelInstallPath
    ${WORK_DIR}/build/transfer_report ${WORK_DIR}/report
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sample run failed: ${rc}\n${out}${err}")
endif()
message(STATUS "sample said:\n${out}")

file(READ ${WORK_DIR}/report/transfer_report.xml xml)
file(REAL_PATH ${prefix}/share/TarvelModel/resources/xsl/TarvelReport.xsl sheet)
string(FIND "${xml}" "<?xml-stylesheet type=\"text/xsl\" href=\"${sheet}\"?>" at)
if(at LESS 0)
  string(SUBSTRING "${xml}" 0 300 head)
  message(FATAL_ERROR "the report does not refer to the installed sheet ${sheet}:\n${head}")
endif()
string(REGEX MATCHALL "<Option [^>]*>" options "${xml}")
list(LENGTH options count)
if(count EQUAL 0)
  message(FATAL_ERROR "the report holds no option")
endif()
foreach(option IN LISTS options)
  if(NOT option MATCHES " isSet=\"T\"")
    message(FATAL_ERROR "an option of the report is not set: ${option}")
  endif()
endforeach()
message(STATUS "${count} options, all set; the report refers to ${sheet}")
