# ClassLibrary.cmake: wp_class_library() builds a class library module, a
# shared module <name>.so (no "lib" prefix) in the build's lib/ directory,
# where the platform's module loader finds it.
#
#   wp_class_library(<name> DEF <file.def> [RC <file.rc>] SOURCES <source>...
#                    [RC_INCLUDES <dir>...] [RC_DEPENDS <file>...]
#                    [LIBRARIES <library>...])
#
# The module definition file gives the module's name (it must be <name>),
# its description and its exports by ordinal; wpdef turns it into a linker
# version script that exports exactly those names, and a source that places
# the module information in the module's ".wpmod" section.  The resource
# script, compiled by wprc, lands in the ".wpres" section; wprc looks for its
# #include files and pointer files beside the script, then in RC_INCLUDES.
# RC_DEPENDS names generated files that the script reads (a pointer made by
# the build, say).  Everything is compiled with hidden visibility: an export
# must be declared with default visibility and named in the definition file.
# The module links the platform library and finds it through RPATH $ORIGIN.
# A test <name>_exports checks the module's dynamic symbols against the
# definition file.
include_guard(GLOBAL)

function(wp_class_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DEF;RC" "SOURCES;RC_INCLUDES;RC_DEPENDS;LIBRARIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "wp_class_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_DEF OR NOT arg_SOURCES)
    message(FATAL_ERROR "wp_class_library(${name}): DEF and SOURCES are required")
  endif()

  set(gen "${CMAKE_CURRENT_BINARY_DIR}/${name}.generated")
  file(MAKE_DIRECTORY "${gen}")
  get_filename_component(def "${arg_DEF}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(map "${gen}/${name}.map")
  set(module_source "${gen}/${name}_module.cpp")
  set(export_list "${gen}/${name}.exports")
  add_custom_command(
    OUTPUT "${map}" "${module_source}" "${export_list}"
    COMMAND wpdef -n "${name}" -m "${map}" -o "${module_source}" -e "${export_list}" "${def}"
    DEPENDS wpdef "${def}"
    COMMENT "Module definition of ${name}"
    VERBATIM)
  set(generated "${module_source}")

  if(arg_RC)
    get_filename_component(rc "${arg_RC}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(includes)
    foreach(dir IN LISTS arg_RC_INCLUDES)
      get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      list(APPEND includes -I "${dir}")
    endforeach()
    set(resource_source "${gen}/${name}_resources.cpp")
    add_custom_command(
      OUTPUT "${resource_source}"
      COMMAND wprc ${includes} -o "${resource_source}" -d "${gen}/${name}_resources.d" "${rc}"
      DEPENDS wprc "${rc}" ${arg_RC_DEPENDS}
      DEPFILE "${gen}/${name}_resources.d"
      COMMENT "Resources of ${name}"
      VERBATIM)
    list(APPEND generated "${resource_source}")
  endif()

  add_library(${name} SHARED ${arg_SOURCES} ${generated})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN"
    LINK_DEPENDS "${map}")
  target_link_options(${name} PRIVATE "LINKER:--version-script=${map}")
  target_link_libraries(${name} PRIVATE platform ${arg_LIBRARIES})

  add_test(NAME ${name}_exports
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${name}>
            -DEXPORTS=${export_list} -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckExports.cmake")
endfunction()
