# Run as a test: cmake -DSOURCE_DIR=<repository> -DSCRATCH=<folder> -P CheckLayeringTest.cmake
# The layering check on a scratch copy of the tree: the copy as it stands passes; with one include
# planted that runs back down the client's layers, or between the client and the server, the
# check fails and names the file, the line and the layers. The tree itself is never touched.
cmake_minimum_required(VERSION 3.25)

set(check ${SOURCE_DIR}/cmake/CheckLayering.cmake)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(COPY ${SOURCE_DIR}/codec ${SOURCE_DIR}/vesk ${SOURCE_DIR}/server DESTINATION ${SCRATCH})

function(run_check)
	execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SCRATCH} -P ${check}
		RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
	set(rc ${rc} PARENT_SCOPE)
	set(text "${text}" PARENT_SCOPE)
endfunction()

run_check()
if(NOT rc EQUAL 0)
	message(FATAL_ERROR "The unplanted copy already fails:\n${text}")
endif()

# file | the planted include | what the check says of it
set(cases
	"vesk/base/StatusTable.cpp|#include \"VeskApp.h\"|vesk/app is a layer above vesk/base"
	"vesk/protocol/VeskServer.cpp|#include <VeskList.h>|vesk/contacts is a layer above vesk/protocol"
	"vesk/contacts/VeskList.h|#include \"VeskWindow.h\"|vesk/shell is a layer above vesk/contacts"
	"vesk/shell/VeskWindow.cpp|#include \"VeskApp.h\"|vesk/app is a layer above vesk/shell"
	"codec/VeskPacket.cpp|#include \"VeskServer.h\"|vesk/protocol is a layer above codec"
	"server/session/ServerCore.cpp|#include \"VeskServer.h\"|the client, from the server"
	"vesk/app/VeskApp.cpp|#include \"ServerCore.h\"|the server, from vesk/app")

set(failures "")
foreach(case IN LISTS cases)
	string(REPLACE "|" ";" fields "${case}")
	list(GET fields 0 planted_file)
	list(GET fields 1 planted_line)
	list(GET fields 2 why)
	file(APPEND ${SCRATCH}/${planted_file} "${planted_line}\n")
	run_check()
	file(COPY_FILE ${SOURCE_DIR}/${planted_file} ${SCRATCH}/${planted_file})
	string(FIND "${text}" "${planted_file}: ${planted_line} (${why})" at)
	if(rc EQUAL 0 OR at EQUAL -1)
		string(APPEND failures "  ${planted_file}: ${planted_line}: exit ${rc}\n${text}\n")
	endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
if(failures)
	message(FATAL_ERROR "Planted includes the check did not report:\n${failures}")
endif()
message(STATUS "layering: every planted include was reported")
