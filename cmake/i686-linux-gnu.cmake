# 32-bit x86: 32-bit sizes and pointers.  An x86-64 kernel runs 32-bit
# programs itself, so the tests run natively, not under qemu-i386 (which
# never returns from starting a thread); they are linked statically, as
# the machine need not have the 32-bit C library installed.
set(cross_triple i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(cross_qemu "")
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
