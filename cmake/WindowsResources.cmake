# The executable's version record and manifest, generated from the same
# identity as the plug-in. A Windows build embeds them in the standalone app;
# elsewhere they are generated so their content can be checked.

set(TARVELO_FILE_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(TARVELO_RESOURCE_DIR "${CMAKE_BINARY_DIR}/app")
configure_file("${CMAKE_SOURCE_DIR}/src/app/Tarvelo.rc.in" "${TARVELO_RESOURCE_DIR}/Tarvelo.rc" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/src/app/Tarvelo.manifest.in" "${TARVELO_RESOURCE_DIR}/Tarvelo.manifest" @ONLY)

if(WIN32)
    target_sources(Tarvelo_Standalone PRIVATE
        "${TARVELO_RESOURCE_DIR}/Tarvelo.rc"
        "${TARVELO_RESOURCE_DIR}/Tarvelo.manifest")
endif()
