# The release bundle of the Windows build, vandrake-<version>-win32.zip in the build folder: the
# two programs, the method reference and the code catalogue, the JSON Schemas, the deployment
# guide, the example client, the change log and the README. Made by CPack (ZIP) with the files of the component "livraison"
# only, again whenever one of them changes.
if(NOT WIN32)
  return()
endif()

set(composant COMPONENT livraison)
install(TARGETS vandrake vandrake-secrets RUNTIME DESTINATION . ${composant})
install(FILES README.md CHANGELOG.md DESTINATION . ${composant})
install(FILES docs/METHODES.md docs/DEPLOIEMENT.md docs/codes.json DESTINATION docs ${composant})
install(DIRECTORY schemas/ DESTINATION schemas ${composant} FILES_MATCHING PATTERN "*.json")
install(FILES clients/python/vandrake_client.py DESTINATION clients/python ${composant})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vandrake)
set(CPACK_PACKAGE_VERSION "${VANDRAKE_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "vandrake-${VANDRAKE_VERSION}-win32")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};vandrake;livraison;/")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_OUTPUT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackConfig.cmake")
# Named before CPack is included, which leaves the name of the source package in the variable.
set(VANDRAKE_LIVRAISON "${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip")
include(CPack)

file(GLOB schemas CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/schemas/*.json")
add_custom_command(
  OUTPUT "${VANDRAKE_LIVRAISON}"
  COMMAND "${CMAKE_CPACK_COMMAND}" --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake" -G ZIP
  DEPENDS vandrake vandrake-secrets ${schemas}
          "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
          "${PROJECT_SOURCE_DIR}/docs/METHODES.md" "${PROJECT_SOURCE_DIR}/docs/DEPLOIEMENT.md"
          "${PROJECT_SOURCE_DIR}/docs/codes.json"
          "${PROJECT_SOURCE_DIR}/clients/python/vandrake_client.py"
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
  COMMENT "Archive de livraison ${VANDRAKE_LIVRAISON}"
  VERBATIM)
add_custom_target(livraison ALL DEPENDS "${VANDRAKE_LIVRAISON}")

# Its contents against the tree, and both programs in it run from a copy under Wine.
add_test(NAME Livraison.ArchiveEtProgrammes
         COMMAND python3 "${PROJECT_SOURCE_DIR}/scripts/verifier-livraison.py"
                 "${VANDRAKE_LIVRAISON}" "${PROJECT_SOURCE_DIR}" "${VANDRAKE_VERSION}"
                 --lanceur "${CMAKE_CROSSCOMPILING_EMULATOR}")
set_tests_properties(Livraison.ArchiveEtProgrammes PROPERTIES TIMEOUT 300)
