# The plug-in's shared code target "Tarvelo" is the one static library that
# holds the processor, editor and display code together with the JUCE modules.
# The Standalone, VST3 and LV2 wrappers, the tests, the tools and the benches
# all link it, so nothing is compiled twice.

# The plug-in formats' build steps run the built plug-in to describe it. The
# Windows cross build runs the framework's VST3 describer (juce_vst3_helper,
# which writes the bundle's moduleinfo.json) under Wine, in a prefix of the
# build tree's own; the LV2 one cannot run there (its wrapper is left out:
# Windows hosts take VST3).
set(TARVELO_FORMATS Standalone VST3 LV2)
if(CMAKE_CROSSCOMPILING)
    set(TARVELO_FORMATS Standalone VST3)
    if(WIN32)
        # Read when the describer's target is made, inside juce_add_plugin.
        set(CMAKE_CROSSCOMPILING_EMULATOR bash "${CMAKE_SOURCE_DIR}/scripts/lib/wine-tool.sh" "${CMAKE_BINARY_DIR}/wine/build-tools")
    endif()
endif()

juce_add_plugin(Tarvelo
    PRODUCT_NAME "${TARVELO_PRODUCT_NAME}"
    COMPANY_NAME "${TARVELO_COMPANY_NAME}"
    VERSION "${PROJECT_VERSION}"
    PLUGIN_MANUFACTURER_CODE Tvau
    PLUGIN_CODE Tvlo
    FORMATS ${TARVELO_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    LV2URI "${TARVELO_LV2_URI}"
    VST3_CATEGORIES Fx Dynamics Distortion)

file(GLOB_RECURSE TARVELO_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/engine/*.cpp"
    "${CMAKE_SOURCE_DIR}/src/editor/*.cpp"
    "${CMAKE_SOURCE_DIR}/src/views/*.cpp")
# The per-sample loops are an object library of their own, with the flags
# they need (src/engine/dsp/CMakeLists.txt).
list(FILTER TARVELO_SOURCES EXCLUDE REGEX "/src/engine/dsp/")
target_sources(Tarvelo PRIVATE ${TARVELO_SOURCES})
target_include_directories(Tarvelo PUBLIC "${CMAKE_SOURCE_DIR}/src")
add_subdirectory("${CMAKE_SOURCE_DIR}/src/engine/dsp" "${CMAKE_BINARY_DIR}/src/engine/dsp")
target_link_libraries(Tarvelo PRIVATE tarvelo-dsp)

target_compile_definitions(Tarvelo
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_REPORT_APP_USAGE=0
        # Linux: ALSA, JACK and the codecs from the system's libraries (see
        # SystemLibraries.cmake); Windows: its own audio back ends, WAV and
        # AIFF.
        $<IF:$<PLATFORM_ID:Windows>,JUCE_USE_WINDOWS_MEDIA_FORMAT=0,JUCE_ALSA=1>
        JUCE_JACK=$<NOT:$<PLATFORM_ID:Windows>>
        JUCE_USE_FLAC=$<NOT:$<PLATFORM_ID:Windows>>
        JUCE_USE_OGGVORBIS=$<NOT:$<PLATFORM_ID:Windows>>
        # Debian's JUCE defines a fallback URI before the generated LV2
        # defines are read; give it the real one.
        JucePlugin_LV2URI="${TARVELO_LV2_URI}"
        TARVELO_JUCE_PACKAGE="${TARVELO_JUCE_PACKAGE}")

target_link_libraries(Tarvelo
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
    PUBLIC
        tarvelo-system-libraries
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Everything that links the shared code (tests, tools, benches) compiles
# against the same module headers and plug-in settings.
function(tarvelo_link_shared_code target)
    target_link_libraries(${target} PRIVATE Tarvelo)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Tarvelo,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Tarvelo,COMPILE_DEFINITIONS>)
endfunction()

# Reading, rendering and writing audio files (src/files/CMakeLists.txt).
add_subdirectory("${CMAKE_SOURCE_DIR}/src/files" "${CMAKE_BINARY_DIR}/src/files")

# The standalone app is the framework's with a window of the project's own
# (src/app), whose Options menu also has an About box.
target_sources(Tarvelo_Standalone PRIVATE
    "${CMAKE_SOURCE_DIR}/src/app/TarveloStandaloneApp.cpp"
    "${CMAKE_SOURCE_DIR}/src/app/TarveloStandaloneWindow.cpp"
    "${CMAKE_SOURCE_DIR}/src/app/FileBar.cpp"
    "${CMAKE_SOURCE_DIR}/src/app/ExportJob.cpp")
target_link_libraries(Tarvelo_Standalone PRIVATE tarvelo-files)
target_compile_definitions(Tarvelo_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

# The framework's VST3 describer starts at wmain, which MinGW's start-up code
# calls only in a program linked for Unicode.
if(MINGW AND TARGET juce_vst3_helper)
    target_link_options(juce_vst3_helper PRIVATE -municode)
endif()
