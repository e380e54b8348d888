# Shared build settings and the helpers every folder uses.

set(VELINOR_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if(VELINOR_WERROR)
  list(APPEND VELINOR_WARNINGS -Werror)
endif()

if(BUILD_FUZZ)
  # Coverage in every library, so that the fuzz targets see the parsers they drive.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELINOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# velinor_module(NAME [DEPS targets...])
# One core library per source folder: every .cpp below the folder is part of it.
function(velinor_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target velinor_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${target} PRIVATE ${VELINOR_WARNINGS})
    target_link_libraries(${target} PUBLIC ${M_DEPS} Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${M_DEPS} Threads::Threads)
  endif()
endfunction()

# velinor_tests(NAME [DEPS targets...] [SOURCES files...])
# One test program per test folder, mirroring src/. Every .cpp in the folder is a test source;
# SOURCES adds helpers kept in another test folder.
# Tests pin the time zone and the locale so that dates and texts never depend on the machine.
function(velinor_tests name)
  cmake_parse_arguments(M "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${name})
  add_executable(${target} ${sources} ${M_SOURCES})
  target_compile_options(${target} PRIVATE ${VELINOR_WARNINGS})
  target_link_libraries(${target} PRIVATE ${M_DEPS} velinor_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # Suites whose name ends in "Slow" (gigabyte files, long encodes) carry the label `slow`.
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60 TEST_FILTER "-*Slow.*"
    PROPERTIES LABELS unit ENVIRONMENT "TZ=Europe/Paris;LC_ALL=C.UTF-8")
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60 TEST_FILTER "*Slow.*"
    PROPERTIES LABELS slow TIMEOUT 900 ENVIRONMENT "TZ=Europe/Paris;LC_ALL=C.UTF-8")
endfunction()

# Adds Debian's build flags to every target below: what dpkg-buildflags gives with every hardening
# feature (fortified functions, stack protector, format checks, read-only relocations, immediate
# binding), as a Debian package is built and as lintian checks it.
macro(velinor_debian_buildflags)
  find_program(VELINOR_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(_name CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${VELINOR_DPKG_BUILDFLAGS} --get ${_name}
      OUTPUT_VARIABLE _debian_${_name} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(APPEND CMAKE_C_FLAGS " ${_debian_CPPFLAGS} ${_debian_CFLAGS}")
  string(APPEND CMAKE_CXX_FLAGS " ${_debian_CPPFLAGS} ${_debian_CXXFLAGS}")
  foreach(_kind EXE SHARED MODULE)
    string(APPEND CMAKE_${_kind}_LINKER_FLAGS " ${_debian_LDFLAGS}")
  endforeach()
  message(STATUS "Debian build flags: ${_debian_CPPFLAGS} ${_debian_CXXFLAGS} ${_debian_LDFLAGS}")
endmacro()
