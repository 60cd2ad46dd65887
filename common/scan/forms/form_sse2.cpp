// The scans with SSE2, which every processor the build targets has.
#include "scan_forms.h"

#if defined(SMALLTOOLS_SSE2)

#define SMALLTOOLS_FORM sse2
#include "settle_window.h"
#include "scan_many.h"
#include "scan_count.h"
#include "reversed_text.h"
#undef SMALLTOOLS_FORM

namespace smalltools {

extern const scan_form sse2_form;
const scan_form sse2_form = {"sse2", [] { return true; }, &sse2::scan_many, &sse2::count_many,
                             &sse2::take_reversed};

}  // namespace smalltools

#endif
