# Checks that includes point down the layers of the kit, never up or sideways:
#
#   0  crypto/, platform/        (separate: neither includes the other)
#   1  protocol/
#   2  link/ with commands/ (the device link control), setup_control/ (the set-up control)
#   3  console/store/
#   4  the windows: console/ otherwise
#
# A file may include its own group and lower layers. Run as: cmake -DROOT=<source> -P CheckLayers.cmake

function(layer_of path out_rank out_group)
  if(path MATCHES "^crypto/")
    set(r 0)
    set(g crypto)
  elseif(path MATCHES "^platform/")
    set(r 0)
    set(g platform)
  elseif(path MATCHES "^protocol/")
    set(r 1)
    set(g protocol)
  elseif(path MATCHES "^(link|commands)/")
    set(r 2)
    set(g tandrel)
  elseif(path MATCHES "^setup_control/")
    set(r 2)
    set(g corvane)
  elseif(path MATCHES "^console/store/")
    set(r 3)
    set(g store)
  elseif(path MATCHES "^console/")
    set(r 4)
    set(g windows)
  else()
    set(r 9)
    set(g other)
  endif()
  set(${out_rank} ${r} PARENT_SCOPE)
  set(${out_group} ${g} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/crypto/*.h ${ROOT}/crypto/*.cpp ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp
  ${ROOT}/protocol/*.h ${ROOT}/protocol/*.cpp ${ROOT}/link/*.h ${ROOT}/link/*.cpp
  ${ROOT}/commands/*.h ${ROOT}/commands/*.cpp ${ROOT}/setup_control/*.h ${ROOT}/setup_control/*.cpp
  ${ROOT}/console/*.h ${ROOT}/console/*.cpp)

set(faults "")
foreach(file ${sources})
  layer_of(${file} rank group)
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+/[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" target "${line}")
    layer_of(${target} target_rank target_group)
    if(target_rank GREATER rank OR (target_rank EQUAL rank AND NOT target_group STREQUAL group))
      list(APPEND faults "${file} (${group}) includes ${target} (${target_group})")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "Includes of ${count} sources point down the layers")
