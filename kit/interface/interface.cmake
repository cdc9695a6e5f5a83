# The graphical half of the kit: windows, views, controls, fonts and bitmaps in kit/interface,
# the Qt display server in kit/display. Qt is linked privately so its headers stay in kit/display.

find_package(Qt6 REQUIRED COMPONENTS Gui Widgets DBus)

vesk_glob_sources(kit_interface_sources
	${CMAKE_CURRENT_SOURCE_DIR}/interface
	${CMAKE_CURRENT_SOURCE_DIR}/display
	${CMAKE_CURRENT_SOURCE_DIR}/media
	${CMAKE_CURRENT_SOURCE_DIR}/desktop)
# BMimeType's icons are bitmaps from the display's icon theme.
list(APPEND kit_interface_sources ${CMAKE_CURRENT_SOURCE_DIR}/storage/MimeTypeIcon.cpp)
# Named so that moc reads it: the notification service's signals reach its slots.
list(APPEND kit_interface_sources ${CMAKE_CURRENT_SOURCE_DIR}/display/DisplayNotificationBus.h)

add_library(kit_interface STATIC ${kit_interface_sources})
# The display's headers are the kit's own: kit/display is on no other target's include path, so
# an include of them from outside the kit does not compile.
target_include_directories(kit_interface
	PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/interface ${CMAKE_CURRENT_SOURCE_DIR}/media
		${CMAKE_CURRENT_SOURCE_DIR}/desktop
	PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/display)
target_link_libraries(kit_interface PUBLIC kit PRIVATE Qt6::Gui Qt6::Widgets Qt6::DBus)
# ICU's character break rules for moving and deleting by user-perceived character.
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(kit_interface PRIVATE ICU::uc)
# The notification service's signals reach a Qt object with slots, which moc writes the table of.
set_target_properties(kit_interface PROPERTIES AUTOMOC ON)
# play_sound plays through libcanberra, and keeps ALSA's complaints off standard error.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VESK_CANBERRA REQUIRED IMPORTED_TARGET libcanberra alsa)
target_link_libraries(kit_interface PRIVATE PkgConfig::VESK_CANBERRA)
# And no source outside the kit names one, not even by a relative path.
file(GLOB vesk_display_headers RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/display
	${CMAKE_CURRENT_SOURCE_DIR}/display/*.h)
list(JOIN vesk_display_headers "|" vesk_display_header_names)
string(REPLACE "." "\\." vesk_display_header_names "${vesk_display_header_names}")
file(GLOB_RECURSE vesk_outside_sources CONFIGURE_DEPENDS
	${CMAKE_SOURCE_DIR}/vesk/*.cpp ${CMAKE_SOURCE_DIR}/vesk/*.h
	${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h
	${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/bench/*.h
	${CMAKE_SOURCE_DIR}/fuzz/*.cpp ${CMAKE_SOURCE_DIR}/fuzz/*.h)
foreach(source IN LISTS vesk_outside_sources)
	file(STRINGS ${source} found REGEX "#[ \t]*include[ \t]*[<\"]([^>\"]*/)?(${vesk_display_header_names})[>\"]")
	if(found)
		message(FATAL_ERROR "${source} includes a display header, which is private to the kit: ${found}")
	endif()
endforeach()
# The sticky hint for windows on all workspaces speaks to X directly.
find_library(VESK_XCB_LIBRARY xcb)
find_path(VESK_XCB_INCLUDE xcb/xcb.h)
if(VESK_XCB_LIBRARY AND VESK_XCB_INCLUDE)
	target_compile_definitions(kit_interface PRIVATE VESK_HAVE_XCB)
	target_link_libraries(kit_interface PRIVATE ${VESK_XCB_LIBRARY})
endif()

# The kit's test seam: desktop input made up as Qt events, and pixels read back from the desktop
# window. Only the kit's tests link it; its headers reach nothing else.
vesk_glob_sources(kit_testing_sources ${CMAKE_CURRENT_SOURCE_DIR}/testing)
add_library(kit_testing STATIC ${kit_testing_sources})
target_include_directories(kit_testing
	PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/testing
	PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/display)
target_link_libraries(kit_testing PUBLIC kit_interface PRIVATE Qt6::Gui Qt6::Widgets)

vesk_glob_sources(kit_demo_sources ${CMAKE_CURRENT_SOURCE_DIR}/interface/demo)
add_executable(kit_demo ${kit_demo_sources})
target_link_libraries(kit_demo PRIVATE kit_interface)
set_target_properties(kit_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_executable(kit_tray_demo ${CMAKE_CURRENT_SOURCE_DIR}/desktop/demo/TrayDemo.cpp)
target_link_libraries(kit_tray_demo PRIVATE kit_interface)
set_target_properties(kit_tray_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
