# Small helpers shared by every room's CMakeLists.

set(VANDRAKE_AVERTISSEMENTS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                            -Wno-missing-field-initializers)

# Windows test programs: their own sources and GoogleTest at -O1, which compiles in about half
# the time of -O3; the libraries they test and the product keep the build type's optimisation.
# Linux debug test programs: their own sources with line tables and functions only (-g1:
# backtraces and sanitizer reports keep their lines, in 10 to 20 % less time); the libraries
# keep full debug information.
if(WIN32)
  set(VANDRAKE_OPTIONS_ESSAIS -O1)
else()
  set(VANDRAKE_OPTIONS_ESSAIS $<$<CONFIG:Debug>:-g1>)
endif()

# Precompiled third-party headers, made once per build and reused by every target compiled with
# the same flags: fmt for the libraries (all of them format), with nlohmann/json for those whose
# own headers use it (a larger header costs more to load than it saves elsewhere), and with
# GoogleTest for the test programs. nlohmann/json comes with its usual instantiations declared
# extern (src/tierces/json.h): each unit compiles only what else it uses.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/entetes-precompilees.cpp" CONTENT "")
function(vandrake_entetes_precompilees nom)
  cmake_parse_arguments(P "" "" "ENTETES;LIENS" ${ARGN})
  add_library(${nom} OBJECT "${CMAKE_BINARY_DIR}/entetes-precompilees.cpp")
  target_include_directories(${nom} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${nom} PRIVATE vandrake_tierces ${P_LIENS})
  target_compile_options(${nom} PRIVATE ${VANDRAKE_AVERTISSEMENTS})
  target_precompile_headers(${nom} PRIVATE ${P_ENTETES})
endfunction()
vandrake_entetes_precompilees(vandrake_entetes_bibliotheques ENTETES <fmt/format.h>)
set(json_instances "${PROJECT_SOURCE_DIR}/src/tierces/json.h")
vandrake_entetes_precompilees(vandrake_entetes_json ENTETES <fmt/format.h> ${json_instances})
vandrake_entetes_precompilees(vandrake_entetes_essais
  ENTETES <fmt/format.h> ${json_instances} <gtest/gtest.h> LIENS GTest::gtest)
target_compile_options(vandrake_entetes_essais PRIVATE ${VANDRAKE_OPTIONS_ESSAIS})

# vandrake_bibliotheque(NOM [JSON] SOURCES ... LIENS ...): one static library per room; JSON when
# most of its sources include nlohmann/json.
function(vandrake_bibliotheque nom)
  cmake_parse_arguments(B "JSON" "" "SOURCES;LIENS" ${ARGN})
  add_library(${nom} STATIC ${B_SOURCES})
  target_include_directories(${nom} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${nom} PUBLIC vandrake_tierces ${B_LIENS})
  target_compile_options(${nom} PRIVATE ${VANDRAKE_AVERTISSEMENTS})
  if(B_JSON)
    target_precompile_headers(${nom} REUSE_FROM vandrake_entetes_json)
  else()
    target_precompile_headers(${nom} REUSE_FROM vandrake_entetes_bibliotheques)
  endif()
endfunction()

# Compile settings of every test program and of the test sources they share.
function(vandrake_reglages_essais nom)
  target_include_directories(${nom} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(${nom} PRIVATE ${VANDRAKE_AVERTISSEMENTS} ${VANDRAKE_OPTIONS_ESSAIS})
  target_precompile_headers(${nom} REUSE_FROM vandrake_entetes_essais)
  target_compile_definitions(${nom} PRIVATE
    VANDRAKE_DOSSIER_SOURCES="${PROJECT_SOURCE_DIR}"
    VANDRAKE_DOSSIER_BINAIRES="${PROJECT_BINARY_DIR}")
endfunction()

# vandrake_tests(NOM SOURCES ... LIENS ...): one GoogleTest program, its cases known to CTest.
function(vandrake_tests nom)
  cmake_parse_arguments(T "" "" "SOURCES;LIENS" ${ARGN})
  add_executable(${nom} ${T_SOURCES})
  target_link_libraries(${nom} PRIVATE ${T_LIENS} vandrake_tierces vandrake_essais_principal)
  vandrake_reglages_essais(${nom})
  gtest_discover_tests(${nom} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 300)
endfunction()

# vandrake_essais_partages(NOM SOURCES ... LIENS ...): test sources compiled once for every test
# program that links NOM (the same cases run against two backends).
function(vandrake_essais_partages nom)
  cmake_parse_arguments(T "" "" "SOURCES;LIENS" ${ARGN})
  add_library(${nom} OBJECT ${T_SOURCES})
  target_link_libraries(${nom} PUBLIC ${T_LIENS} vandrake_tierces GTest::gtest)
  vandrake_reglages_essais(${nom})
endfunction()

# Windows build: the Wine prefix in the build tree, made before any test runs. Rooms that need
# something registered in it add their own commands to this target.
if(WIN32)
  add_custom_target(prefixe-wine
    COMMAND "${CMAKE_CROSSCOMPILING_EMULATOR}" cmd /c exit
    COMMENT "Préfixe Wine de test"
    USES_TERMINAL)
endif()

# vandrake_verifier_imports(CIBLE): a test proving that a Windows executable stands alone
# (PE32 console program for i386 importing only system DLLs).
function(vandrake_verifier_imports cible)
  if(WIN32)
    find_program(VANDRAKE_OBJDUMP i686-w64-mingw32-objdump REQUIRED)
    add_test(NAME imports.${cible}
             COMMAND "${CMAKE_COMMAND}" -DOBJDUMP=${VANDRAKE_OBJDUMP}
                     -DBINAIRE=$<TARGET_FILE:${cible}> -P
                     "${PROJECT_SOURCE_DIR}/cmake/verifier-imports.cmake")
  endif()
endfunction()
