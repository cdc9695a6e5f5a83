# Without libFuzzer every target is also built as replay_<Thing> with a plain main, and CTest
# replays its committed seeds (label fuzz), so a parser fault that a seed shows fails CI at once.
if(VESK_FUZZ)
	return()
endif()
set(replay_libs_Preferences vesk_base)
set(replay_libs_ContactFile vesk_contacts)
set(replay_libs_EventFile vesk_events)
file(GLOB replay_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/Fuzz*.cpp)
list(FILTER replay_sources EXCLUDE REGEX "/FuzzReplay\\.cpp$")
foreach(source IN LISTS replay_sources)
	get_filename_component(stem ${source} NAME_WE)
	string(REGEX REPLACE "^Fuzz" "" stem ${stem})
	set(seeds ${CMAKE_SOURCE_DIR}/fuzz/seeds/${stem})
	if(NOT IS_DIRECTORY ${seeds})
		continue()
	endif()
	add_executable(replay_${stem} ${source} ${CMAKE_SOURCE_DIR}/fuzz/FuzzReplay.cpp)
	target_link_libraries(replay_${stem} PRIVATE vesk_protocol vesk_server_codec vesk_server_core kit ${replay_libs_${stem}})
	add_test(NAME fuzz_replay_${stem} COMMAND replay_${stem} ${seeds})
	set_tests_properties(fuzz_replay_${stem} PROPERTIES LABELS fuzz TIMEOUT 120)
endforeach()

# The program that writes those seeds with our own encoders (fuzz/WriteSeeds.cpp says how to rerun
# it). Built with the rest so it keeps compiling against the codecs; no test runs it.
if(TARGET vesk_test_fixtures)
	add_executable(write_seeds ${CMAKE_SOURCE_DIR}/fuzz/WriteSeeds.cpp)
	target_link_libraries(write_seeds PRIVATE vesk_test_fixtures vesk_protocol kit)
endif()
