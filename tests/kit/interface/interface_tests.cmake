# The interface kit's tests: one program, run headless. Its main() gives the main thread to the
# display, as BApplication::Run does, and runs the tests on a thread of their own. That main is
# a library of its own, so any test program with windows can link it in place of gtest_main
# (LIBS kit_interface_test_main: the linker takes its main() before gtest_main's).

add_library(kit_interface_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/InterfaceTestMain.cpp)
target_link_libraries(kit_interface_test_main PUBLIC kit_interface GTest::gtest)

vesk_glob_sources(kit_interface_test_sources ${CMAKE_CURRENT_LIST_DIR})
list(FILTER kit_interface_test_sources EXCLUDE REGEX "/InterfaceTestMain\\.cpp$")
if(kit_interface_test_sources)
	add_executable(test_kit_interface ${kit_interface_test_sources})
	target_link_libraries(test_kit_interface PRIVATE kit_interface_test_main kit_interface
		kit_testing vesk_test_fixtures GTest::gtest)
	target_include_directories(test_kit_interface PRIVATE ${CMAKE_CURRENT_LIST_DIR})
	target_compile_definitions(test_kit_interface PRIVATE VESK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
	gtest_discover_tests(test_kit_interface
		PROPERTIES LABELS gui ENVIRONMENT QT_QPA_PLATFORM=offscreen
		DISCOVERY_TIMEOUT 60)
endif()

# Where the display starts, in a program with an application and no window; how a program with
# windows and no application ends (it runs the exit probe, a program of its own).
add_executable(kit_exit_probe ${CMAKE_CURRENT_LIST_DIR}/../../tools/ExitProbe.cpp)
target_link_libraries(kit_exit_probe PRIVATE kit_interface)
vesk_glob_sources(kit_display_test_sources ${CMAKE_CURRENT_LIST_DIR}/../display)
if(kit_display_test_sources)
	add_executable(test_kit_display ${kit_display_test_sources})
	target_link_libraries(test_kit_display PRIVATE kit_testing kit_interface GTest::gtest
		GTest::gtest_main)
	target_compile_definitions(test_kit_display PRIVATE
		VESK_EXIT_PROBE="$<TARGET_FILE:kit_exit_probe>")
	add_dependencies(test_kit_display kit_exit_probe)
	gtest_discover_tests(test_kit_display
		PROPERTIES LABELS gui ENVIRONMENT QT_QPA_PLATFORM=offscreen
		DISCOVERY_TIMEOUT 60)
endif()
