# Run by ctest once every test program has listed its tests: gives the long
# tests a cost, so that a run with no timings of its own yet (a fresh clone,
# CI) starts them first instead of leaving one to run alone at the end.
# CTest's own record of the last run (Testing/Temporary/CTestCostData.txt)
# takes over once there is one. Seconds a test takes on a busy machine, by
# the start of its name; the first pattern that matches counts.
set(_kx_costs
  "^TypingAtSpeedTest\\." 60
  "^JetInstallation/ACarryStopped\\." 55
  "^RecountKilled\\." 30
  "^RealKeysTest\\." 27
  "^ReactingOperatorTest" 25
  "^StationsOnOneListTest\\." 22
  "^TypingModelTest" 18
  "^TypingOnAtBoxesTest\\." 18
  "^WindowKeysTest\\." 18
  "^SharedFolderTest\\." 14
  "^(NetworkConcurrency|ChildProcess|XServerTest)\\." 13
  "^LogLockTest\\." 13
  "^JetInstallation\\." 11
  "^(JetTransferTest|WindowWalk|GridTypingTest)\\." 9
  "^JetInstallation/EveryKnownVersion\\." 9
  "^(ExportDialogKeys|LogShots|RefreshWhileTyping|OperatorSessionTest|JetFileTest|TacImport)\\." 7
)
get_cmake_property(_kx_variables VARIABLES)
list(FILTER _kx_variables INCLUDE REGEX "^test_.*_TESTS$")
foreach(_kx_list IN LISTS _kx_variables)
  foreach(_kx_test IN LISTS ${_kx_list})
    set(_kx_rest ${_kx_costs})
    while(_kx_rest)
      list(POP_FRONT _kx_rest _kx_pattern _kx_cost)
      if(_kx_test MATCHES "${_kx_pattern}")
        set_tests_properties("${_kx_test}" PROPERTIES COST ${_kx_cost})
        break()
      endif()
    endwhile()
  endforeach()
endforeach()
