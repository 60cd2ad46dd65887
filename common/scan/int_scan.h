// Reading decimal integers from a descriptor or from memory, one at a time
// or many at once, with exactly the acceptance rules of scanf("%d").  The
// stages, each in a header of its own:
//   input_block.h      the block the bytes are read into, and its refill
//   scan_words.h       white space and digits in 64-bit words
//   scan_primitives.h  what the scanners need of the processor, in a form
//                      for each kind of processor (forms/scan_*.h)
//   scan_one.h         one number: scan_int
//   scan_forms.h       the many-number scans below, compiled once for each
//                      form (forms/form_*.cpp), and the choice among them
//   settle_window.h    the numbers 64 bytes' classes settle, unconverted
//   scan_many.h        many numbers: scan_many
//   scan_count.h       many numbers counted, not taken: count_many
//   reversed_text.h    many numbers taken as their text, in reverse
//                      order: take_reversed
#pragma once

#include "input_block.h"
#include "scan_forms.h"
#include "scan_one.h"
