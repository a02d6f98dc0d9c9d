# Tests of the wire decoder, the virtual demo board, the waveform capture and the command line.
foreach(name test_wiredecoder test_virtualboard test_vcd test_vcdreader)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE demoboard_core GTest::gtest_main)
  gtest_discover_tests(${name} NO_PRETTY_VALUES)
endforeach()

add_executable(test_options test_options.cpp)
target_link_libraries(test_options PRIVATE demoboard_widgets GTest::gtest_main)
gtest_discover_tests(test_options NO_PRETTY_VALUES)
