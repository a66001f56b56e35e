# Shared build settings and the helpers that every folder uses.

set(QUORBEL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)

option(QUORBEL_COMPATIBLE_BUILD "Build for any x86-64 processor: no AVX2 level and no start-up processor check" OFF)
set(QUORBEL_DOWNLOAD_URL "https://example.invalid/quorbel/download" CACHE STRING
    "Download page of the compatible build, offered when the start-up processor check fails")
set(QUORBEL_CONTACT_ADDRESS "crash-reports@example.invalid" CACHE STRING
    "Maintainer contact named in crash reports and the crash message")

# Release builds target the x86-64 level with AVX2 unless the compatible build is asked for.
if(NOT QUORBEL_COMPATIBLE_BUILD)
  add_compile_options($<$<CONFIG:Release>:-march=x86-64-v3>)
endif()

# quorbel_baseline_sources(files...): these files (of the calling folder) are built for baseline
# x86-64 whatever the build targets: the code that runs before the processor check has passed.
# Source options come after the target's on the command line, so this -march wins.
function(quorbel_baseline_sources)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS -march=x86-64)
endfunction()

if(QUORBEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUORBEL_FUZZ)
  # Coverage for every library; only the fuzz targets link the libFuzzer main.
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()

# wxWidgets through wx-config: wx::base for the engines, wx::core for the windows.
function(quorbel_find_wxwidgets)
  find_program(WX_CONFIG NAMES wx-config REQUIRED)
  foreach(kind base core)
    if(kind STREQUAL "core")
      set(parts core,base)
    else()
      set(parts base)
    endif()
    execute_process(COMMAND ${WX_CONFIG} --cxxflags ${parts} OUTPUT_VARIABLE cflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${WX_CONFIG} --libs ${parts} OUTPUT_VARIABLE libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(cflags UNIX_COMMAND "${cflags}")
    separate_arguments(libs UNIX_COMMAND "${libs}")
    set(includes "")
    set(options "")
    foreach(flag IN LISTS cflags)
      if(flag MATCHES "^-I(.*)")
        list(APPEND includes "${CMAKE_MATCH_1}")
      elseif(flag STREQUAL "-DwxUSE_GUI=0")
        # The window libraries link engines, so this would reach them too and hide every GUI
        # class; the engines include only base headers, whose types do not depend on it.
      else()
        list(APPEND options "${flag}")
      endif()
    endforeach()
    add_library(wx_${kind} INTERFACE IMPORTED GLOBAL)
    # System includes keep wxWidgets' own warnings out of ours.
    set_target_properties(wx_${kind} PROPERTIES
      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${includes}"
      INTERFACE_INCLUDE_DIRECTORIES "${includes}"
      INTERFACE_COMPILE_OPTIONS "${options}"
      INTERFACE_LINK_LIBRARIES "${libs}")
    add_library(wx::${kind} ALIAS wx_${kind})
  endforeach()
endfunction()

# quorbel_folder_target(<folder> <out>): the library target of a source folder: quorbel_ and the
# folder's last component ("game/formats" gives quorbel_formats).
function(quorbel_folder_target folder out)
  get_filename_component(leaf ${folder} NAME)
  set(${out} quorbel_${leaf} PARENT_SCOPE)
endfunction()

# quorbel_library(<name> [DEPENDS targets...]): one static library per source folder, named
# quorbel_<name> after the folder's last component, from every .cpp below that folder. Headers
# are included by their path below src, as "<folder>/X.h".
function(quorbel_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(quorbel_${name} STATIC ${sources})
  target_include_directories(quorbel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(quorbel_${name} PRIVATE ${QUORBEL_WARNINGS})
  target_link_libraries(quorbel_${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# quorbel_test(<name> [DEPENDS targets...]): one GoogleTest binary per test folder, test_<name>
# after the folder's last component, its tests prefixed "<name>.".
function(quorbel_test name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PROPERTIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources})
  target_compile_options(test_${name} PRIVATE ${QUORBEL_WARNINGS})
  target_link_libraries(test_${name} PRIVATE quorbel_support ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Each suite's temporary files (the reslot's undo folders among them) and its state folder (the
  # operations' own folders) stay in folders of their own, so what a scan finds there does not
  # depend on what else ran on the machine.
  set(tmp ${CMAKE_CURRENT_BINARY_DIR}/tmp)
  set(state ${CMAKE_CURRENT_BINARY_DIR}/state)
  file(MAKE_DIRECTORY ${tmp} ${state})
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
                       PROPERTIES ENVIRONMENT "TMPDIR=${tmp};XDG_STATE_HOME=${state}" ${ARG_PROPERTIES})
endfunction()
