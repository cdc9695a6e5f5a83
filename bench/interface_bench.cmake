# Benchmarks of the interface kit; they link the display, so they live apart from the globbed
# bench/*Bench.cpp programs.

vesk_add_bench(DrawRows SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface/DrawRowsBench.cpp
	LIBS kit_interface)
vesk_add_bench(KeyRepaint SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface/KeyRepaintBench.cpp
	LIBS kit_testing kit_interface)
vesk_add_bench(Lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface/ListsBench.cpp LIBS kit_interface)
