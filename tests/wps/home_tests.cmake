# The shell on its home: restarts, registration and replacement, and the
# real Kivro module woken from a home.
wp_test(wps_home_state_test home_state_test.cpp)
target_link_libraries(wps_home_state_test PRIVATE SQLite::SQLite3)
wp_test(wps_home_registry_test home_registry_test.cpp)
add_dependencies(wps_home_registry_test kivro)
target_link_libraries(wps_home_registry_test PRIVATE SQLite::SQLite3)
wp_test(wps_home_kivro_test home_kivro_test.cpp)
add_dependencies(wps_home_kivro_test kivro)
target_include_directories(wps_home_kivro_test PRIVATE ${PROJECT_SOURCE_DIR}/kivro)

# Waking and saving 100,000 folders; a benchmark, not a test.
if(benchmark_FOUND)
  add_executable(wps_home_bench home_bench.cpp)
  target_link_libraries(wps_home_bench PRIVATE platform benchmark::benchmark)
endif()
# Data files on a home: their contents' saves and the start's sweep.
wp_test(wps_home_content_test home_content_test.cpp)
# A text's editor on a home: Save, a full disk, closing with unsaved text.
wp_test(wps_home_editor_test home_editor_test.cpp)
