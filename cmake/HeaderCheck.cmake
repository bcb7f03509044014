# A header without a .cpp of its own is only compiled from the files that include it, so an
# include it lacks, or one that points up the layers, builds as long as those files happen to
# include the right things first. Each header gets a translation unit that includes it and
# nothing else, compiled with exactly what the layer shows its users.
function(zorbly_header_check target folder)
  set(dir ${CMAKE_BINARY_DIR}/header-check/${folder})
  set(units)
  foreach(header ${ARGN})
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR}/src ${header})
    string(REPLACE "/" "." unit ${name})
    # Written only when it changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${dir}/${unit}.cpp CONTENT "#include \"${name}\"\n" @ONLY)
    list(APPEND units ${dir}/${unit}.cpp)
  endforeach()
  if(NOT units)
    return()
  endif()
  add_library(${target}_headers OBJECT ${units})
  target_link_libraries(${target}_headers PRIVATE ${target})
  # Only the parse matters here: no object code worth optimising, no debug info to write.
  target_compile_options(${target}_headers PRIVATE -O0 -g0)
endfunction()
