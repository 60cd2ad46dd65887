// The scans in plain C++, for every machine, and for the tests to hold
// every other form to.
#include "scan_forms.h"

#define SMALLTOOLS_FORM portable
#include "settle_window.h"
#include "scan_many.h"
#include "scan_count.h"
#include "reversed_text.h"
#undef SMALLTOOLS_FORM

namespace smalltools {

extern const scan_form portable_form;
const scan_form portable_form = {"portable", [] { return true; }, &portable::scan_many,
                                 &portable::count_many, &portable::take_reversed};

}  // namespace smalltools
