# Source folders are globbed so that adding a file needs no edit of a shared list.

function(vesk_glob_sources out)
	set(result)
	foreach(dir IN LISTS ARGN)
		file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
		list(APPEND result ${found})
	endforeach()
	set(${out} ${result} PARENT_SCOPE)
endfunction()

# vesk_add_library(name DIRS dir... LIBS lib... [EXCLUDE file...])
# A static library of every .cpp in the folders; the folders are its public include path.
function(vesk_add_library name)
	cmake_parse_arguments(ARG "" "" "DIRS;LIBS;EXCLUDE" ${ARGN})
	vesk_glob_sources(sources ${ARG_DIRS})
	foreach(skip IN LISTS ARG_EXCLUDE)
		list(FILTER sources EXCLUDE REGEX "/${skip}$")
	endforeach()
	if(NOT sources)
		add_library(${name} INTERFACE)
		target_include_directories(${name} INTERFACE ${ARG_DIRS})
		target_link_libraries(${name} INTERFACE ${ARG_LIBS})
		return()
	endif()
	add_library(${name} STATIC ${sources})
	target_include_directories(${name} PUBLIC ${ARG_DIRS})
	target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# vesk_add_test_dir(name DIR dir LIBS lib... LABELS label...)
# One GoogleTest program per test folder; nothing is made while the folder is empty.
function(vesk_add_test_dir name)
	cmake_parse_arguments(ARG "" "DIR" "LIBS;LABELS" ${ARGN})
	vesk_glob_sources(sources ${ARG_DIR})
	if(NOT sources)
		return()
	endif()
	add_executable(test_${name} ${sources})
	target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
	target_compile_definitions(test_${name} PRIVATE
		VESK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VESK_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared")
	gtest_discover_tests(test_${name}
		PROPERTIES LABELS "${ARG_LABELS}"
		DISCOVERY_TIMEOUT 60)
endfunction()

# vesk_add_bench(name SOURCES file... LIBS lib...)
function(vesk_add_bench name)
	cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
	add_executable(bench_${name} ${ARG_SOURCES})
	target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
