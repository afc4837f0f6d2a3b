# The committed seeds are what the seed generator writes today: run it into a scratch folder and
# compare the two folders file by file (sub-folders included). Remake them with the generator:
# build/fuzz/mwp1_fuzz_make_seeds fuzz/corpus, build/fuzz/mwp1_fuzz_make_host_seeds fuzz/host-corpus
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${MAKE_SEEDS}" "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${MAKE_SEEDS} failed: ${result}")
endif()
file(GLOB_RECURSE written RELATIVE "${OUT}" "${OUT}/*")
file(GLOB_RECURSE committed RELATIVE "${CORPUS}" "${CORPUS}/*")
list(SORT written)
list(SORT committed)
if(NOT written STREQUAL committed)
  message(FATAL_ERROR "the seed names differ: written ${written}, committed ${committed}")
endif()
foreach(name IN LISTS written)
  file(SHA256 "${OUT}/${name}" a)
  file(SHA256 "${CORPUS}/${name}" b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${CORPUS}/${name} is not what ${MAKE_SEEDS} writes: remake the seeds "
                        "with it")
  endif()
endforeach()
