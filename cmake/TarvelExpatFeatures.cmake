# Expat functions newer than 2.4 are used only when the installed library has
# them. Debian backports some of them without raising the version macros, so
# the check looks for the symbol itself rather than at XML_*_VERSION.
include(CheckSymbolExists)
include(CMakePushCheckState)

cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_INCLUDES ${EXPAT_INCLUDE_DIRS})
set(CMAKE_REQUIRED_LIBRARIES ${EXPAT_LIBRARIES})
check_symbol_exists(XML_SetReparseDeferralEnabled "expat.h" TARVEL_HAVE_XML_SETREPARSEDEFERRALENABLED)
cmake_pop_check_state()

set(TARVEL_EXPAT_DEFINITIONS)
if(TARVEL_HAVE_XML_SETREPARSEDEFERRALENABLED)
  list(APPEND TARVEL_EXPAT_DEFINITIONS TARVEL_HAVE_XML_SETREPARSEDEFERRALENABLED)
endif()
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/foundation/QelSAXReader.cpp
  APPEND PROPERTY COMPILE_DEFINITIONS ${TARVEL_EXPAT_DEFINITIONS})
