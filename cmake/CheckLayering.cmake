# Run as a test: cmake -DSOURCE_DIR=<repository> -P CheckLayering.cmake
# The include rules the layers keep, checked over the client, the server and the fuzz targets:
#  - no display header (any header in kit/display) and no Qt header: only the kit draws;
#  - no Linux-only system header: the kit is the one place that knows the platform;
#  - the direct-peer code does not include the server packet codec or session.
# A violation names the file and the line.
cmake_minimum_required(VERSION 3.25)

set(violations "")

file(GLOB display_headers RELATIVE ${SOURCE_DIR}/kit/display ${SOURCE_DIR}/kit/display/*.h)
set(linux_only sys/eventfd.h sys/epoll.h sys/inotify.h sys/signalfd.h sys/timerfd.h)

function(check_file path)
	file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include")
	file(RELATIVE_PATH shown ${SOURCE_DIR} ${path})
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
		endif()
		if(why)
			string(APPEND violations "  ${shown}: ${line} (${why})\n")
		endif()
	endforeach()
	set(violations "${violations}" PARENT_SCOPE)
endfunction()

foreach(dir IN ITEMS vesk server fuzz)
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
