// What went wrong, in the words every program and every path says it
// in: each text once, here, so that the same failure reads the same
// wherever it is found (report.h puts the program's name before it and
// the system's reason after).  flipper's account of input that runs
// short is put together where it is found (flipper/flipper.cpp).
#pragma once

namespace smalltools {

inline constexpr char read_error_text[] = "read error on standard input";
inline constexpr char write_error_text[] = "write error";
inline constexpr char seek_error_text[] = "seek error on standard input";
inline constexpr char out_of_memory_text[] = "out of memory";
// A regular file read twice, by flipper's file path, differed between
// the reads.
inline constexpr char input_changed_text[] = "the input changed while it was read";

}  // namespace smalltools
