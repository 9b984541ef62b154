# One sanitizer build per build directory: -DTARVELO_SANITIZER=address (with
# undefined behaviour checks), thread, or realtime (needs clang 20 or newer).
set(TARVELO_SANITIZER "" CACHE STRING "address | thread | realtime, or empty")

if(TARVELO_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)

    # The framework's FLAC reader scales samples up by shifting them left,
    # negative ones included: the same machine result everywhere and defined
    # from C++20 on, but the shift check would stop every FLAC read.
    set_source_files_properties("${TARVELO_JUCE_DIR}/modules/juce_audio_formats/juce_audio_formats.cpp"
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)

    # With clang the same build carries coverage for libFuzzer, so the fuzz
    # targets (tests/fuzz) share its objects.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_compile_options(-fsanitize=fuzzer-no-link)
        set(TARVELO_LIBFUZZER ON)
    endif()
elseif(TARVELO_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(TARVELO_SANITIZER STREQUAL "realtime")
    # Clang 19 and newer reject a framework constructor template that is never
    # instantiated (AudioPluginInstance's channel-layout one) when they parse
    # it; parsing template bodies at instantiation, as for MSVC, skips it.
    add_compile_options(-fsanitize=realtime -fno-omit-frame-pointer
                        $<$<COMPILE_LANGUAGE:CXX>:-fdelayed-template-parsing>)
    add_link_options(-fsanitize=realtime)
    add_compile_definitions(TARVELO_REALTIME_SANITIZER=1)
elseif(NOT TARVELO_SANITIZER STREQUAL "")
    message(FATAL_ERROR "Unknown TARVELO_SANITIZER '${TARVELO_SANITIZER}'")
endif()
