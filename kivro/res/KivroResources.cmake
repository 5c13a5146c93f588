# KivroResources.cmake: the build steps of the Kivro class library's
# resources.  It adds the icon maker and kivro_icon(<var>), which draws the
# class icon into the calling directory's build tree as kivro.ptr, the file
# that kivro.rc names, and sets <var> to its path.  Include it wherever the
# script is compiled; it is read once.
include_guard(GLOBAL)

add_executable(kivro_mkicon ${CMAKE_CURRENT_LIST_DIR}/make_icon.cpp)
target_link_libraries(kivro_mkicon PRIVATE wptools)

function(kivro_icon var)
  set(icon "${CMAKE_CURRENT_BINARY_DIR}/kivro.ptr")
  add_custom_command(
    OUTPUT "${icon}"
    COMMAND kivro_mkicon "${icon}"
    DEPENDS kivro_mkicon
    COMMENT "Drawing the Kivro class icon"
    VERBATIM)
  set(${var} "${icon}" PARENT_SCOPE)
endfunction()
