# The executable's version record and manifest, generated from the same
# identity as the plug-in. A Windows build embeds them in the standalone app;
# elsewhere they are generated so their content can be checked.

set(TARVELO_FILE_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(TARVELO_RESOURCE_DIR "${CMAKE_BINARY_DIR}/app")
configure_file("${CMAKE_SOURCE_DIR}/src/app/Tarvelo.rc.in" "${TARVELO_RESOURCE_DIR}/Tarvelo.rc" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/src/app/Tarvelo.manifest.in" "${TARVELO_RESOURCE_DIR}/Tarvelo.manifest" @ONLY)

if(WIN32)
    # The framework gives each format target a resource file with a version
    # record of its own unless JUCE_USER_DEFINED_RC_FILE names one to include
    # instead: ours replaces it, so the executable carries exactly one.
    set(rc_file "${TARVELO_RESOURCE_DIR}/Tarvelo.rc")
    if(MSVC)
        target_compile_definitions(Tarvelo PRIVATE JUCE_USER_DEFINED_RC_FILE="${rc_file}")
    else()
        # MinGW's windres hands definitions to its preprocessor through a
        # shell of its own, so there the quotes must reach it escaped. Only
        # the resource file gets the definition: in the C++ compiles, a path
        # into the build tree would differ in each clone and keep ccache from
        # sharing their objects.
        get_target_property(generated_code Tarvelo JUCE_GENERATED_SOURCES_DIRECTORY)
        set_source_files_properties("${generated_code}/Tarvelo_resources.rc" PROPERTIES
            COMPILE_DEFINITIONS "JUCE_USER_DEFINED_RC_FILE=\\\"${rc_file}\\\"")
    endif()
    if(MSVC)
        target_sources(Tarvelo_Standalone PRIVATE "${TARVELO_RESOURCE_DIR}/Tarvelo.manifest")
    else()
        # MinGW's linkers take a manifest only as a resource: type 24
        # (RT_MANIFEST), id 1, the one Windows reads when it starts a program.
        file(CONFIGURE OUTPUT "${TARVELO_RESOURCE_DIR}/TarveloManifest.rc"
             CONTENT "1 24 \"${TARVELO_RESOURCE_DIR}/Tarvelo.manifest\"\n")
        target_sources(Tarvelo_Standalone PRIVATE "${TARVELO_RESOURCE_DIR}/TarveloManifest.rc")
    endif()
endif()

if(WIN32)
    # The Windows packages (scripts/package --windows) name the product, its
    # version and its publisher as the executable does: read from here, so
    # the installer script and the packing keep no copy of their own.
    file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/package-identity.txt"
         CONTENT "product=${TARVELO_PRODUCT_NAME}\nversion=${PROJECT_VERSION}\npublisher=${TARVELO_COMPANY_NAME}\n")
endif()
