# Third-party code comes from Debian packages only. For the MinGW build the header-only
# libraries are reached through a folder of symbolic links, never through /usr/include itself.
add_library(vandrake_tierces INTERFACE)

if(WIN32)
  set(VANDRAKE_ENTETES "${CMAKE_BINARY_DIR}/entetes-tierces")
  file(MAKE_DIRECTORY "${VANDRAKE_ENTETES}")
  foreach(dossier IN ITEMS nlohmann fmt)
    if(NOT EXISTS "${VANDRAKE_ENTETES}/${dossier}")
      file(CREATE_LINK "/usr/include/${dossier}" "${VANDRAKE_ENTETES}/${dossier}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(vandrake_tierces SYSTEM INTERFACE "${VANDRAKE_ENTETES}")
  set(fmt_entetes "${VANDRAKE_ENTETES}")

  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  target_compile_options(gtest PRIVATE -O1)
  target_compile_options(gtest_main PRIVATE -O1)
  # GoogleTest's main, with the watch of the main thread running before any test.
  add_library(vandrake_essais_principal STATIC
              "${PROJECT_SOURCE_DIR}/src/tierces/essais_principal_windows.cpp")
  target_link_libraries(vandrake_essais_principal PUBLIC GTest::gtest)
  target_compile_options(vandrake_essais_principal PRIVATE -O1)

  # Every executable stands alone: no MinGW runtime DLL next to it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

  set(VANDRAKE_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  configure_file(cmake/wine-lanceur.sh.in "${CMAKE_BINARY_DIR}/wine-lanceur.sh" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-lanceur.sh")
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  find_package(fmt REQUIRED)
  find_package(GTest REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  get_target_property(fmt_entetes fmt::fmt INTERFACE_INCLUDE_DIRECTORIES)
  target_include_directories(vandrake_tierces SYSTEM INTERFACE ${fmt_entetes})
  target_link_libraries(vandrake_tierces INTERFACE nlohmann_json::nlohmann_json)
  add_library(vandrake_essais_principal INTERFACE)
  target_link_libraries(vandrake_essais_principal INTERFACE GTest::gtest_main)
endif()

# fmt from its headers, its formatting engine compiled once rather than in every translation unit.
add_library(vandrake_fmt STATIC "${PROJECT_SOURCE_DIR}/src/tierces/fmt.cpp")
target_include_directories(vandrake_fmt SYSTEM PUBLIC ${fmt_entetes})
target_link_libraries(vandrake_tierces INTERFACE vandrake_fmt)

# nlohmann/json's usual instantiations compiled once (src/tierces/json.h).
add_library(vandrake_json_instances STATIC "${PROJECT_SOURCE_DIR}/src/tierces/json.cpp")
target_include_directories(vandrake_json_instances PRIVATE "${PROJECT_SOURCE_DIR}/src")
if(WIN32)
  target_include_directories(vandrake_json_instances SYSTEM PRIVATE "${VANDRAKE_ENTETES}")
else()
  target_link_libraries(vandrake_json_instances PRIVATE nlohmann_json::nlohmann_json)
endif()
target_link_libraries(vandrake_tierces INTERFACE vandrake_json_instances)

include(GoogleTest)
