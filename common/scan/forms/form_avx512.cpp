// The scans for processors with AVX-512F, AVX-512BW and AVX-512 VBMI2 as
// well as AVX2, BMI1, BMI2 and POPCNT, used where the processor says it
// has them.  Every function this file
// compiles for those instructions is in namespace avx512, so no function
// another file shares (an inline one of the headers, a template) comes out
// of it built for them: what the headers hold is included, and so
// compiled, before the region starts.
#include "scan_forms.h"

#if defined(SMALLTOOLS_WIDE_FORMS)

#include <immintrin.h>

namespace smalltools {
namespace {

// Outside the region: this runs on every processor.  The features are
// those the region's pragma names.
bool avx512_runs_here()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

}  // namespace
}  // namespace smalltools

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi2,avx2,bmi,bmi2,popcnt")
#endif

#include "scan_avx512.h"

#define SMALLTOOLS_FORM avx512
#include "settle_window.h"
#include "place_numbers.h"
#include "scan_many.h"
#include "scan_count.h"
#include "reversed_text.h"
#undef SMALLTOOLS_FORM

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace smalltools {

extern const scan_form avx512_form;
const scan_form avx512_form = {"avx512", &avx512_runs_here, &avx512::scan_many, &avx512::count_many,
                             &avx512::take_reversed};

}  // namespace smalltools

#endif
