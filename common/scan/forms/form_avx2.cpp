// The scans for processors with AVX2, BMI1, BMI2 and POPCNT,
// used where the processor says it has them.  Every function this file
// compiles for those instructions is in namespace avx2, so no function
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
bool avx2_runs_here()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

}  // namespace
}  // namespace smalltools

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif

#include "scan_avx2.h"

#define SMALLTOOLS_FORM avx2
#include "settle_window.h"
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

extern const scan_form avx2_form;
const scan_form avx2_form = {"avx2", &avx2_runs_here, &avx2::scan_many, &avx2::count_many,
                             &avx2::take_reversed};

}  // namespace smalltools

#endif
