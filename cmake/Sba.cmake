# Shared build rules: warnings, sanitizers, one static library per folder, one test program per test folder.

set(SBA_WARNINGS -Wall -Wextra -Werror)

# SBA_UNITY_BUILD: a library's files compile in batches of eight, so that the common headers and the
# template code they instantiate are compiled once a batch: about half a build's processor time. File-local
# names must then differ within a library. Programs (one source file each, mostly) compile as they are.
option(SBA_UNITY_BUILD "Compile each library's files in batches" OFF)

# Sanitizer builds compile at -O1 with line tables only: reports keep file and line, and the build
# takes about half the time of -O2 with full debug information.
if(NOT SBA_SANITIZE STREQUAL "")
  foreach(lang IN ITEMS C CXX)
    set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  endforeach()
endif()

# The sanitizers' instrumentation makes GCC's flow analysis report values of the standard library
# (std::function inside std::regex, in test programs) as maybe uninitialized; the plain build keeps
# that warning everywhere.
set(SBA_TEST_WARNINGS ${SBA_WARNINGS})
if(NOT SBA_SANITIZE STREQUAL "" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND SBA_TEST_WARNINGS -Wno-maybe-uninitialized)
endif()

if(SBA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(SBA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT SBA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "SBA_SANITIZE must be empty, address or thread")
endif()

# Every test program links the libraries statically. In the main build the debug information stays
# in the objects' .dwo files (gdb and llvm-symbolizer read them), so a link reads only line tables and
# skeletons: links take less than half the time. Sanitizer builds keep their line tables in the
# programs, where the sanitizers' own symbolizer reads them. What stays in the programs is compressed
# (a third of the size, at no measurable cost in link time), and address-sanitizer programs are linked
# at fixed addresses: their instrumentation data would otherwise carry a relocation per pointer, a
# quarter of each program. This keeps a whole test run (three build folders) to a few gigabytes.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
# lld links the statically linked programs in about half the time of the default linker.
check_linker_flag(CXX "-fuse-ld=lld" SBA_HAVE_LLD)
if(SBA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
if(SBA_SANITIZE STREQUAL "")
  check_cxx_compiler_flag(-gsplit-dwarf SBA_SPLIT_DWARF)
  if(SBA_SPLIT_DWARF)
    add_compile_options(-gsplit-dwarf)
  endif()
elseif(SBA_SANITIZE STREQUAL "address")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
endif()
check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" SBA_LINKER_COMPRESSES_DEBUG)
if(SBA_LINKER_COMPRESSES_DEBUG)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

# The files of a library folder matching <pattern> in the folder and its subfolders; a subfolder with
# a CMakeLists.txt of its own is another build and is left out.
function(sba_folder_files out root pattern)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${root}/${pattern})
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  foreach(list_file IN LISTS nested_lists)
    get_filename_component(nested ${list_file} DIRECTORY)
    set(kept)
    foreach(file IN LISTS files)
      string(FIND "${file}" "${nested}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept ${file})
      endif()
    endforeach()
    set(files ${kept})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# sba_library(<name> DEPS <libs...>): a static library of every .cpp in the current folder and its
# subfolders. The folder and every subfolder holding a header are on the public include path, so a
# header is included by its bare name.
function(sba_library name)
  cmake_parse_arguments(ARG "SHARED" "" "DEPS" ${ARGN})
  sba_folder_files(sources ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
  sba_folder_files(headers ${CMAKE_CURRENT_SOURCE_DIR} *.h)
  set(include_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(header IN LISTS headers)
    get_filename_component(dir ${header} DIRECTORY)
    list(APPEND include_dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES include_dirs)
  if(ARG_SHARED)
    add_library(${name} SHARED ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${include_dirs})
  target_compile_options(${name} PRIVATE ${SBA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(SBA_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# sba_tests(DEPS <libs...> [LABELS <labels...>]): one GoogleTest program of all *_test.cpp in the current
# folder, named after the folder (tests/import/records gives import_records_tests), and one CTest test per
# file, named after the file (import_records_EventRecords_test), that runs only that file's tests in a
# process of its own (tests/support/TestMain.cpp). SBA_TEST_PROGRAM names the program in the caller's
# scope. With SBA_UNITY_BUILD the files compile in batches as a library's do, so test names and file-local
# names must differ within a folder.
# The headers of the test folder and of the folders above it (up to tests/) are fixtures, included by
# their bare names. Programs of folders labelled "threaded" join the target sba_threaded_tests.
# Sanitizer builds compile the test files themselves without optimization: their code is assertions and
# set-up, every access is still instrumented, and optimizing the instrumented test bodies was most of
# those builds' time. The libraries under test keep -O1.
if(SBA_SANITIZE STREQUAL "")
  set(SBA_TEST_OPTIMIZATION)
else()
  set(SBA_TEST_OPTIMIZATION -O0)
endif()
# A test's time bound; sanitizer programs run several times slower.
if(SBA_SANITIZE STREQUAL "")
  set(SBA_TEST_TIMEOUT 300)
else()
  set(SBA_TEST_TIMEOUT 900)
endif()

function(sba_tests)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  set(fixture_dirs)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  while(NOT dir STREQUAL "${PROJECT_SOURCE_DIR}/tests")
    list(APPEND fixture_dirs ${dir})
    get_filename_component(dir ${dir} DIRECTORY)
  endwhile()
  set(exe ${prefix}_tests)
  add_executable(${exe} ${tests})
  target_compile_options(${exe} PRIVATE ${SBA_TEST_WARNINGS} ${SBA_TEST_OPTIMIZATION})
  target_include_directories(${exe} PRIVATE ${fixture_dirs} ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} sba_testsupport sba_testmain GTest::gtest)
  if(SBA_UNITY_BUILD)
    set_target_properties(${exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # In a batch every test file is an included file, so GCC takes a test class whose fixture is
    # file-local for one in a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  # Tests read the installed data directory (settings files, template databases), the page support
  # files beside it, and load the reader libraries at run time.
  foreach(data_target IN ITEMS sba_data_files sba_template_databases sba_reader_libraries
                               sba_html_support_files)
    if(TARGET ${data_target})
      add_dependencies(${exe} ${data_target})
    endif()
  endforeach()
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(name ${src} NAME)
    set(test ${prefix}_${stem})
    add_test(NAME ${test} COMMAND ${exe} --sba_test_file=${name})
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "SBA_SOURCE_DIR=${PROJECT_SOURCE_DIR};SBA_BINARY_DIR=${PROJECT_BINARY_DIR};TZ=UTC"
      TIMEOUT ${SBA_TEST_TIMEOUT})
    if(ARG_LABELS)
      set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    # The longest tests start first (tests/long-tests.txt).
    get_property(cost GLOBAL PROPERTY SBA_TEST_COST_${test})
    if(cost)
      set_tests_properties(${test} PROPERTIES COST ${cost})
    endif()
    # Leak checks are for the tests labelled "memcheck"; options the caller gives come after and win.
    if(SBA_SANITIZE STREQUAL "address")
      if("memcheck" IN_LIST ARG_LABELS)
        set(leaks 1)
      else()
        set(leaks 0)
      endif()
      set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_prepend:detect_leaks=${leaks}:")
    endif()
  endforeach()
  if("threaded" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY SBA_THREADED_TEST_PROGRAMS ${exe})
  endif()
  set(SBA_TEST_PROGRAM ${exe} PARENT_SCOPE)
endfunction()
