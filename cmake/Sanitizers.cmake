# One sanitizer build per build directory: -DTARVELO_SANITIZER=address (with
# undefined behaviour checks), thread, or realtime (needs clang 20 or newer).
set(TARVELO_SANITIZER "" CACHE STRING "address | thread | realtime, or empty")

# The sanitizer builds are compiled at -O1 with line tables, as the sanitizers'
# own guides advise: their reports name source lines, and a tree compiles
# several times faster than at the products' -O3. Floating-point results are
# the same at either level (no fast-math, contraction set per file).
if(NOT TARVELO_SANITIZER STREQUAL "")
    add_compile_options(-O1 -g1)
endif()

if(TARVELO_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)

    # The checks are for the project's code: the framework's own modules are
    # compiled without them (the memory functions it calls are still checked
    # by the sanitizer's interceptors, and its inline code is checked where
    # the project's files include it). Instrumenting them doubled the cost of
    # the largest files of this tree. They keep the fuzzer's coverage, below,
    # so the fuzz targets still see which paths of the framework's parsers an
    # input reaches.
    file(GLOB TARVELO_FRAMEWORK_MODULE_SOURCES "${TARVELO_JUCE_DIR}/modules/*/*.cpp")
    set_source_files_properties(${TARVELO_FRAMEWORK_MODULE_SOURCES}
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=address,undefined)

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
