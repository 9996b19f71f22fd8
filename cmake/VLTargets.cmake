# Helpers shared by every folder's CMakeLists.txt.

# vl_target_defaults(<target>): warnings and the common include root.
function(vl_target_defaults target)
  target_compile_options(${target} PRIVATE ${VL_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# vl_add_dll(<name> DEF <file.def> SOURCES ... [LIBS ...])
# A stdcall DLL whose exports are named (and numbered) by its .def file only.
function(vl_add_dll name)
  cmake_parse_arguments(A "" "DEF" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES} ${A_DEF})
  vl_target_defaults(${name})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  # --kill-at strips the @n decoration so the .def names are exactly the export names.
  target_link_options(${name} PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
endfunction()

# vl_add_test(<name> SOURCES ... [LIBS ...] [DEPENDS targets...] [LOCKS locks...]
#             [TIMEOUT seconds] [LABELS ...] [CLOCKED])
# A GoogleTest executable run under Wine by ctest. Each test runs in a folder of
# its own below the build tree (its current directory), so tests of different
# executables never share files. LOCKS names resources (e.g. "settings" for the
# prefix-wide verolan.ini and registry) that must not be used by two tests at once.
# CLOCKED: the test needs real time or real sound and runs on the clocked bench
# that tools/test.sh starts (its wave devices play into and record from one
# null sink "desk"); all other tests run on the ALSA null device. A clocked
# test runs alone: sound through Wine keeps its pace only on a machine that is
# not also busy with the rest of the suite.
function(vl_add_test name)
  cmake_parse_arguments(A "CLOCKED" "TIMEOUT" "SOURCES;LIBS;DEPENDS;LOCKS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  vl_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} gmock gtest_main)
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  set(workdir ${CMAKE_BINARY_DIR}/testrun/${name})
  file(MAKE_DIRECTORY ${workdir})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no WORKING_DIRECTORY ${workdir})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
  # tools/wine-run.sh ends a test a little before that, showing its output.
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "VL_TEST_LIMIT=${A_TIMEOUT}")
  if(A_CLOCKED)
    vl_clocked_test(${name})
  endif()
  if(A_LOCKS)
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK ${A_LOCKS})
  endif()
  if(A_LABELS)
    set_property(TEST ${name} APPEND PROPERTY LABELS ${A_LABELS})
  endif()
endfunction()

# vl_desktop_test(<test>): the test shows windows that take the focus, or
# moves the one pointer of the test display: two such tests side by side
# would take each other's focus or pointer, so they run one at a time.
function(vl_desktop_test name)
  set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK desktop)
endfunction()

# vl_clocked_test(<test>): puts a test on the clocked bench (see vl_add_test).
function(vl_clocked_test name)
  set_property(TEST ${name} APPEND PROPERTY LABELS clocked)
  set_property(TEST ${name} PROPERTY RUN_SERIAL TRUE)
  # tools/wine-run.sh points the test at the sound server of the run
  # (VL_PULSE_SERVER, set by vl_start_pulse of tools/env.sh).
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "VL_CLOCKED=1")
endfunction()

# vl_add_typelib(<target> <file.idl> <rc variable> [INCLUDES dirs...]): the
# type library of an .idl built by the cross widl (stdole2.tlb from the
# platform's Wine; imports found beside the .idl and in INCLUDES) and an .rc
# file that binds it in as resource TYPELIB 1; <target> builds the library,
# and the .rc's name goes into <rc variable>.
function(vl_add_typelib target idl rcvar)
  cmake_parse_arguments(A "" "" "INCLUDES" ${ARGN})
  find_program(VL_WIDL NAMES i686-w64-mingw32-widl widl REQUIRED)
  find_path(VL_STDOLE2_DIR stdole2.tlb
    PATHS /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows
          /usr/lib32/wine/i386-windows /usr/lib/i386-linux-gnu/wine
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  get_filename_component(name ${idl} NAME_WE)
  get_filename_component(idl_dir ${idl} DIRECTORY)
  set(includes -I${idl_dir})
  set(depends ${idl})
  foreach(dir ${A_INCLUDES})
    list(APPEND includes -I${dir})
    file(GLOB parts ${dir}/*.idl)
    list(APPEND depends ${parts})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/typelib)
  file(MAKE_DIRECTORY ${out})
  add_custom_command(
    OUTPUT ${out}/${name}.tlb
    COMMAND ${VL_WIDL} ${includes} -L${VL_STDOLE2_DIR} -t -o ${out}/${name}.tlb ${idl}
    DEPENDS ${depends}
    COMMENT "Type library ${name}.tlb"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${out}/${name}.tlb)
  file(WRITE ${out}/${name}.rc "1 TYPELIB \"${out}/${name}.tlb\"\n")
  set_source_files_properties(${out}/${name}.rc PROPERTIES OBJECT_DEPENDS ${out}/${name}.tlb)
  set(${rcvar} ${out}/${name}.rc PARENT_SCOPE)
endfunction()
