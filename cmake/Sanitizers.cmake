# One sanitizer build per build directory: -DTARVELO_SANITIZER=address (with
# undefined behaviour checks), thread, or realtime (needs clang 20 or newer).
set(TARVELO_SANITIZER "" CACHE STRING "address | thread | realtime, or empty")

if(TARVELO_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(TARVELO_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(TARVELO_SANITIZER STREQUAL "realtime")
    add_compile_options(-fsanitize=realtime -fno-omit-frame-pointer)
    add_link_options(-fsanitize=realtime)
    add_compile_definitions(TARVELO_REALTIME_SANITIZER=1)
elseif(NOT TARVELO_SANITIZER STREQUAL "")
    message(FATAL_ERROR "Unknown TARVELO_SANITIZER '${TARVELO_SANITIZER}'")
endif()
