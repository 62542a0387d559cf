# velto_export_headers(<target>)
#
# Gives a library target of src/ its own include root, ${CMAKE_BINARY_DIR}/include/<target>,
# and makes it the target's only public include directory. At configure time the root gets a
# symbolic link for each header among the target's sources, at the header's path under src/:
# src/capture/TargetWindow.h of velto_capture is include/velto_capture/capture/TargetWindow.h,
# so includes are written as always ("capture/TargetWindow.h"). A target, its tests and its users
# see the headers of the targets they link and no others: an include of a higher layer, or of
# another target that shares the folder, fails to compile. Call it after the target's sources
# are complete; a header added to or removed from them shows after the next configure, which
# editing the CMakeLists.txt triggers.
function(velto_export_headers target)
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  set(base "${PROJECT_SOURCE_DIR}/src")
  # Links of headers that were removed from the sources must not survive.
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")

  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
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
    file(MAKE_DIRECTORY "${root}/${folder}")
    file(CREATE_LINK "${header}" "${root}/${relative}" SYMBOLIC)
  endforeach()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
