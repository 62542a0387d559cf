# velto_export_headers(<target> [PRIVATE <header>...])
#
# Gives a library target of src/ its own include roots and makes the first its only public include
# directory. At configure time each root gets a symbolic link for each of its headers among the
# target's sources, at the header's path under src/: src/capture/TargetWindow.h of velto_capture
# is include/velto_capture/capture/TargetWindow.h, so includes are written as always
# ("capture/TargetWindow.h").
#
#   ${CMAKE_BINARY_DIR}/include/<target>          the exported headers: every header of the
#                                                 target's sources not named after PRIVATE;
#                                                 public, its users see them
#   ${CMAKE_BINARY_DIR}/include-private/<target>  the headers named after PRIVATE (as written in
#                                                 the target's source list): the target's own
#                                                 sources see them, nothing else does
#
# Export a header when another target of src/ includes it, or a header that one includes; keep
# the rest private. A target, its tests and its users see the exported headers of the targets
# they link and no others: an include of a higher layer, of another target that shares the folder
# or of another target's private header fails to compile. Call it after the target's sources are
# complete; a header added to or removed from them shows after the next configure, which editing
# the CMakeLists.txt triggers.
#
# velto_test_private_headers(<test> <target>...)
#
# The one way for a target's own tests (and its benchmarks) to reach its private headers: gives
# <test> the private include root of each <target>. Nothing in src/ calls it.
function(velto_export_headers target)
  cmake_parse_arguments(H "" "" "PRIVATE" ${ARGN})
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  set(private_root "${CMAKE_BINARY_DIR}/include-private/${target}")
  set(base "${PROJECT_SOURCE_DIR}/src")
  # Links of headers that were removed from the sources, or moved between the two roots, must not
  # survive.
  file(REMOVE_RECURSE "${root}" "${private_root}")
  file(MAKE_DIRECTORY "${root}")

  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(private_headers "")
  foreach(header IN LISTS H_PRIVATE)
    if(NOT header IN_LIST sources)
      message(FATAL_ERROR "${target}: the private header ${header} is not among its sources")
    endif()
    cmake_path(ABSOLUTE_PATH header BASE_DIRECTORY "${source_dir}" NORMALIZE)
    list(APPEND private_headers "${header}")
  endforeach()

  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE
               OUTPUT_VARIABLE header)
    cmake_path(IS_PREFIX base "${header}" NORMALIZE inside)
    if(NOT inside)
      message(FATAL_ERROR "${target}: the header ${header} is not under ${base}")
    endif()
    cmake_path(RELATIVE_PATH header BASE_DIRECTORY "${base}" OUTPUT_VARIABLE relative)
    cmake_path(GET relative PARENT_PATH folder)
    if(header IN_LIST private_headers)
      set(into "${private_root}")
    else()
      set(into "${root}")
    endif()
    file(MAKE_DIRECTORY "${into}/${folder}")
    file(CREATE_LINK "${header}" "${into}/${relative}" SYMBOLIC)
  endforeach()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    if(private_headers)
      message(FATAL_ERROR "${target}: an interface library has no private headers")
    endif()
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
    if(private_headers)
      target_include_directories(${target} PRIVATE "${private_root}")
    endif()
  endif()
  set_target_properties(${target} PROPERTIES VELTO_PRIVATE_HEADERS "${private_root}")
endfunction()

function(velto_test_private_headers test)
  foreach(target IN LISTS ARGN)
    get_target_property(private_root ${target} VELTO_PRIVATE_HEADERS)
    if(NOT private_root)
      message(FATAL_ERROR "${test}: ${target} is not a target of velto_export_headers")
    endif()
    target_include_directories(${test} PRIVATE "${private_root}")
  endforeach()
endfunction()
