# Runs the table generator into OUT_DIR and fails unless every table it
# writes equals the one committed in TABLE_DIR, byte for byte.
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(COMMAND ${GENERATOR} ${OUT_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen_tables failed: ${rc}")
endif()
foreach(name best_table medium_table fastest_table)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
    ${OUT_DIR}/${name}.cpp ${TABLE_DIR}/${name}.cpp RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${name}.cpp differs from what gen_tables writes")
  endif()
endforeach()
message(STATUS "all three tables match the generator")
