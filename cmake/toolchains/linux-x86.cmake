# SPDX-License-Identifier: MIT
# Linux i386: 32-bit code for i686 with SSE2 arithmetic in double precision,
# built with Debian's i686 cross compiler (g++-i686-linux-gnu), which
# installs beside the ARM cross compilers (g++-multilib conflicts with them)
# and links against the i386 multiarch libraries (libbenchmark-dev:i386).
# Its programs run here natively, on the i386 multiarch run-time libraries
# (libc6:i386, libstdc++6:i386; for the sanitizer builds libasan8:i386 and
# libubsan1:i386, the run-time of this compiler's libasan8-i386-cross).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_C_FLAGS_INIT "-march=i686 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-march=i686 -msse2 -mfpmath=sse")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
