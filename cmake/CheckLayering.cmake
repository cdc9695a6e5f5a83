# Run in every build and as a test: cmake -DSOURCE_DIR=<repository> -P CheckLayering.cmake
# The include rules the layers keep, checked over the codec, the client, the server and the fuzz targets:
#  - no display header (any header in kit/display) and no Qt header: only the kit draws;
#  - no Linux-only system header: the kit is the one place that knows the platform;
#  - the direct-peer code does not include the server packet codec or session;
#  - the client's layers include only their own and the ones below (the list below, from the
#    ground up); the shared codec includes nothing of the client or the server, and neither of
#    those two includes the other.
# Headers are included by bare name, so each name is looked up in the folder that holds it.
# A violation names the file and the line.
cmake_minimum_required(VERSION 3.25)

set(violations "")

file(GLOB display_headers RELATIVE ${SOURCE_DIR}/kit/display ${SOURCE_DIR}/kit/display/*.h)
set(linux_only sys/eventfd.h sys/epoll.h sys/inotify.h sys/signalfd.h sys/timerfd.h)

# One entry per layer, lowest first; the folders of one entry are side by side.
set(layers "codec" "vesk/base vesk/layout" "vesk/peer vesk/protocol" "vesk/contacts vesk/events"
	"vesk/shell vesk/search" "vesk/app")
set(layered_folders "")
set(rank 0)
foreach(layer IN LISTS layers)
	string(REPLACE " " ";" folders "${layer}")
	foreach(folder IN LISTS folders)
		list(APPEND layered_folders ${folder})
		set(rank_of_${folder} ${rank})
		file(GLOB headers RELATIVE ${SOURCE_DIR}/${folder} ${SOURCE_DIR}/${folder}/*.h)
		foreach(header IN LISTS headers)
			set(folder_of_${header} ${folder})
		endforeach()
	endforeach()
	math(EXPR rank "${rank} + 1")
endforeach()
file(GLOB_RECURSE server_headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/server/*.h)
foreach(header IN LISTS server_headers)
	get_filename_component(name ${header} NAME)
	set(folder_of_${name} server)
endforeach()

# The layered folder a file of the tree sits in, or "server", or nothing.
function(place_of shown out)
	set(place "")
	if(shown MATCHES "^server/")
		set(place server)
	endif()
	foreach(folder IN LISTS layered_folders)
		if(shown MATCHES "^${folder}/")
			set(place ${folder})
		endif()
	endforeach()
	set(${out} "${place}" PARENT_SCOPE)
endfunction()

# Why an include from a file in <from> of a header in <to> crosses the layers, or nothing.
function(layer_crossing from to out)
	set(why "")
	if(from STREQUAL "" OR to STREQUAL "" OR from STREQUAL to)
	elseif(from STREQUAL "server")
		if(NOT to STREQUAL "codec")
			set(why "the client, from the server")
		endif()
	elseif(to STREQUAL "server")
		set(why "the server, from ${from}")
	elseif(rank_of_${to} GREATER rank_of_${from})
		set(why "${to} is a layer above ${from}")
	endif()
	set(${out} "${why}" PARENT_SCOPE)
endfunction()

function(check_file path)
	file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include")
	file(RELATIVE_PATH shown ${SOURCE_DIR} ${path})
	place_of(${shown} place)
	foreach(line IN LISTS includes)
		string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
		get_filename_component(name ${header} NAME)
		set(why "")
		if(name IN_LIST display_headers)
			set(why "a display header")
		elseif(header MATCHES "^Q[A-Za-z]*(/|$)" OR header MATCHES "^Qt")
			set(why "a Qt header")
		elseif(header IN_LIST linux_only OR header MATCHES "^linux/")
			set(why "a Linux-only header")
		elseif(shown MATCHES "^vesk/peer/" AND name MATCHES "^(VeskPacket|VeskServer)\\.h$")
			set(why "the server codec, from peer code")
		else()
			layer_crossing("${place}" "${folder_of_${name}}" why)
		endif()
		if(why)
			string(APPEND violations "  ${shown}: ${line} (${why})\n")
		endif()
	endforeach()
	set(violations "${violations}" PARENT_SCOPE)
endfunction()

foreach(dir IN ITEMS codec vesk server fuzz)
	if(NOT IS_DIRECTORY ${SOURCE_DIR}/${dir})
		continue()
	endif()
	file(GLOB_RECURSE sources ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
	foreach(path IN LISTS sources)
		check_file(${path})
	endforeach()
endforeach()

if(violations)
	message(FATAL_ERROR "Includes that cross a layer:\n${violations}")
endif()
message(STATUS "layering: no include crosses a layer")
