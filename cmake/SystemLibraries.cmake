# Debian's JUCE has its bundled codecs and image libraries removed: the
# system's own are linked instead.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TARVELO_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    zlib libpng libjpeg flac vorbis vorbisfile vorbisenc ogg)
