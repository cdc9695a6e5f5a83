# The graphical half of the kit: windows, views, controls, fonts and bitmaps in kit/interface,
# the Qt display server in kit/display. Qt is linked privately so its headers stay in kit/display.

find_package(Qt6 REQUIRED COMPONENTS Gui)

vesk_glob_sources(kit_interface_sources
	${CMAKE_CURRENT_SOURCE_DIR}/interface
	${CMAKE_CURRENT_SOURCE_DIR}/display
	${CMAKE_CURRENT_SOURCE_DIR}/media
	${CMAKE_CURRENT_SOURCE_DIR}/desktop)
list(APPEND kit_interface_sources ${CMAKE_CURRENT_SOURCE_DIR}/storage/MimeTypeIcon.cpp)

add_library(kit_interface STATIC ${kit_interface_sources})
target_include_directories(kit_interface PUBLIC
	${CMAKE_CURRENT_SOURCE_DIR}/interface
	${CMAKE_CURRENT_SOURCE_DIR}/display
	${CMAKE_CURRENT_SOURCE_DIR}/media
	${CMAKE_CURRENT_SOURCE_DIR}/desktop)
target_link_libraries(kit_interface PUBLIC kit PRIVATE Qt6::Gui)
# play_sound plays through libcanberra, and keeps ALSA's complaints off standard error.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VESK_CANBERRA REQUIRED IMPORTED_TARGET libcanberra alsa)
target_link_libraries(kit_interface PRIVATE PkgConfig::VESK_CANBERRA)
# The sticky hint for windows on all workspaces speaks to X directly.
find_library(VESK_XCB_LIBRARY xcb)
find_path(VESK_XCB_INCLUDE xcb/xcb.h)
if(VESK_XCB_LIBRARY AND VESK_XCB_INCLUDE)
	target_compile_definitions(kit_interface PRIVATE VESK_HAVE_XCB)
	target_link_libraries(kit_interface PRIVATE ${VESK_XCB_LIBRARY})
endif()

add_executable(kit_demo ${CMAKE_CURRENT_SOURCE_DIR}/interface/demo/KitDemo.cpp)
target_link_libraries(kit_demo PRIVATE kit_interface)
set_target_properties(kit_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
