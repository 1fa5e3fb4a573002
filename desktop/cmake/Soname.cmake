# quillspan_soname(<var> <pkg-config prefix>)
# Sets <var> to the SONAME of the first library that pkg_check_modules found
# under <prefix> (its <prefix>_LINK_LIBRARIES), the name a program loads it
# by at run time. A library the program loads itself on first use is given
# this name, so it is the very library the build checked.
function(quillspan_soname var prefix)
  list(GET ${prefix}_LINK_LIBRARIES 0 library)
  if(NOT library)
    message(FATAL_ERROR "quillspan_soname: ${prefix} names no library")
  endif()
  file(REAL_PATH "${library}" file)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${file}" OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${headers}")
  set(soname "${CMAKE_MATCH_1}")
  if(failed OR NOT soname)
    message(FATAL_ERROR "quillspan_soname: ${file} has no SONAME")
  endif()
  set(${var} "${soname}" PARENT_SCOPE)
endfunction()
