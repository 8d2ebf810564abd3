# Small helpers shared by every room's CMakeLists.

set(VANDRAKE_AVERTISSEMENTS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                            -Wno-missing-field-initializers)

# vandrake_bibliotheque(NOM SOURCES ... LIENS ...): one static library per room.
function(vandrake_bibliotheque nom)
  cmake_parse_arguments(B "" "" "SOURCES;LIENS" ${ARGN})
  add_library(${nom} STATIC ${B_SOURCES})
  target_include_directories(${nom} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${nom} PUBLIC vandrake_tierces ${B_LIENS})
  target_compile_options(${nom} PRIVATE ${VANDRAKE_AVERTISSEMENTS})
endfunction()

# vandrake_tests(NOM SOURCES ... LIENS ...): one GoogleTest program, its cases known to CTest.
function(vandrake_tests nom)
  cmake_parse_arguments(T "" "" "SOURCES;LIENS" ${ARGN})
  add_executable(${nom} ${T_SOURCES})
  target_include_directories(${nom} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${nom} PRIVATE ${T_LIENS} vandrake_tierces GTest::gtest_main)
  target_compile_options(${nom} PRIVATE ${VANDRAKE_AVERTISSEMENTS})
  target_compile_definitions(${nom} PRIVATE
    VANDRAKE_DOSSIER_SOURCES="${PROJECT_SOURCE_DIR}"
    VANDRAKE_DOSSIER_BINAIRES="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${nom} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 300)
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
