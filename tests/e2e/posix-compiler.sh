#!/bin/sh
# CMake's compiler and linker launcher for the 32-bit test programs: runs the -posix twin of the
# compiler it is given (the same GCC for the same target, with the std::mutex and std::thread that
# GoogleTest needs). The product keeps its own compiler, whose Windows threads lack them.
compiler=${1%-win32}
shift
exec "$compiler-posix" "$@"
