# Benchmarks of the interface kit; they link the display, so they live apart from the globbed
# bench/*Bench.cpp programs.

vesk_add_bench(DrawRows SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface/DrawRowsBench.cpp
	LIBS kit_interface)
vesk_add_bench(KeyRepaint SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface/KeyRepaintBench.cpp
	LIBS kit_testing kit_interface)
vesk_add_bench(Lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface/ListsBench.cpp LIBS kit_interface)

# A contact history of 10,000 events, on a temporary settings root.
if(TARGET vesk_events AND TARGET vesk_test_fixtures)
	vesk_add_bench(History SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface/HistoryBench.cpp
		LIBS vesk_events vesk_test_fixtures)
endif()

# The client's Deskbar icon taken off the shelf while it lives there.
if(TARGET vesk_shell)
	vesk_add_bench(Deskbar SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface/DeskbarBench.cpp
		LIBS vesk_shell)
endif()
