# Linux i386: 32-bit code for i686 with SSE2 arithmetic in double precision,
# built with Debian's i686 cross compiler (g++-i686-linux-gnu), which
# installs beside the ARM cross compilers (g++-multilib conflicts with them)
# and links against the i386 multiarch libraries (libbenchmark-dev:i386).
# Its programs run here natively.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_C_FLAGS_INIT "-march=i686 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-march=i686 -msse2 -mfpmath=sse")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# The sanitizers' run-time libraries of this compiler (libasan8-i386-cross,
# libubsan1-i386-cross) lie in its own directory, where the system's loader
# does not look: the sanitizer builds' programs are told where they are.
set(STARS_SAO_SANITIZER_RUNTIME_DIR /usr/i686-linux-gnu/lib)
