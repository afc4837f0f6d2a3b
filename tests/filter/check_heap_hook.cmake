# The heap's refusal hook is in the filter's test build and not in the shipped library: the
# shared LIBRARY holds the heap (HeapAllocate) but neither the hook nor its counter; the static
# ARCHIVE that the tests link holds both. Names are looked for in the full symbol tables, the
# hidden ones included.
function(symbols_of file out)
  execute_process(COMMAND nm ${file} OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${file}: ${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

symbols_of(${LIBRARY} shipped)
symbols_of(${ARCHIVE} test_build)
if(NOT shipped MATCHES "HeapAllocate" OR NOT test_build MATCHES "HeapAllocate")
  message(FATAL_ERROR "no HeapAllocate in the symbol tables: the check cannot see the heap")
endif()
foreach(name HeapRefuseAfter g_allocationsAllowed)
  if(shipped MATCHES "${name}")
    message(FATAL_ERROR "${LIBRARY} holds the heap's test hook (${name})")
  endif()
  if(NOT test_build MATCHES "${name}")
    message(FATAL_ERROR "${ARCHIVE} lacks the heap's test hook (${name})")
  endif()
endforeach()
