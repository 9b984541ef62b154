# Debian's JUCE has its bundled codecs and image libraries removed: the
# system's own are linked instead. The Windows build takes zlib, libpng and
# libjpeg from its cross-built prefix (scripts/windows) and leaves FLAC and
# Ogg Vorbis out.
add_library(tarvelo-system-libraries INTERFACE)
if(WIN32)
    find_package(ZLIB REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    target_link_libraries(tarvelo-system-libraries INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TARVELO_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
        zlib libpng libjpeg flac vorbis vorbisfile vorbisenc ogg)
    target_link_libraries(tarvelo-system-libraries INTERFACE PkgConfig::TARVELO_SYSTEM_LIBS)
endif()
