# `cmake --install` puts the app into the prefix (bin/; tarvelo-cli and its
# completion are installed by tools/CMakeLists.txt) and the VST3 and LV2
# bundles into the installing user's ~/.vst3 and ~/.lv2, where Linux hosts
# look for them. The home folder is read when the install runs, not when the
# build is configured, so whoever installs gets the bundles; the environment
# variables TARVELO_VST3_DIR and TARVELO_LV2_DIR name other folders.
include(GNUInstallDirs)

install(TARGETS Tarvelo_Standalone RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT Standalone)

# A bundle replaces any earlier one of the same name whole, so no file of an
# older build lingers inside it. The bundle is the folder `depth` levels above
# the one that holds the target's binary.
function(tarvelo_install_bundle target depth component override_variable home_folder)
    install(CODE "
        if(DEFINED ENV{${override_variable}})
            set(tarvelo_bundle_folder \"\$ENV{${override_variable}}\")
        elseif(DEFINED ENV{HOME})
            set(tarvelo_bundle_folder \"\$ENV{HOME}/${home_folder}\")
        else()
            message(FATAL_ERROR \"HOME is not set: no folder for the ${component} bundle (set ${override_variable})\")
        endif()
        set(tarvelo_bundle \"$<TARGET_FILE:${target}>\")
        foreach(level RANGE ${depth})
            get_filename_component(tarvelo_bundle \"\${tarvelo_bundle}\" DIRECTORY)
        endforeach()
        get_filename_component(tarvelo_bundle_name \"\${tarvelo_bundle}\" NAME)
        file(REMOVE_RECURSE \"\$ENV{DESTDIR}\${tarvelo_bundle_folder}/\${tarvelo_bundle_name}\")
        file(INSTALL DESTINATION \"\$ENV{DESTDIR}\${tarvelo_bundle_folder}\" TYPE DIRECTORY USE_SOURCE_PERMISSIONS
             FILES \"\${tarvelo_bundle}\")
        " COMPONENT ${component})
endfunction()

tarvelo_install_bundle(Tarvelo_VST3 2 VST3 TARVELO_VST3_DIR .vst3) # Tarvelo.vst3/Contents/x86_64-linux/Tarvelo.so
tarvelo_install_bundle(Tarvelo_LV2 0 LV2 TARVELO_LV2_DIR .lv2)     # Tarvelo.lv2/libTarvelo.so
