// The table of the forms this build holds, and the choice among them.
#include "scan_forms.h"

namespace smalltools {

// Without extern, a const object at namespace scope would be local to this file and need its
// initializer here.
extern const scan_form portable_form;
#if defined(SMALLTOOLS_SSE2)
extern const scan_form sse2_form;
#endif
#if defined(SMALLTOOLS_WIDE_FORMS)
extern const scan_form avx2_form;
extern const scan_form avx512_form;
#endif

namespace {

// Narrowest first, because widest_that_runs searches from the back; constinit has the table ready
// before any dynamic initializer can call chosen_form.
constinit const scan_form* const forms[] = {
    &portable_form,
#if defined(SMALLTOOLS_SSE2)
    &sse2_form,
#endif
#if defined(SMALLTOOLS_WIDE_FORMS)
    &avx2_form,
    &avx512_form,
#endif
};

const scan_form& widest_that_runs()
{
    bool allowed = widest_form_allowed.empty();
    for (auto form = std::rbegin(forms); form != std::rend(forms); ++form) {
        // Once true it stays true: a limit naming avx2_form skips avx512_form, then lets avx2_form
        // and everything narrower be tried.
        allowed = allowed || (*form)->name == widest_form_allowed;
        if (allowed && (*form)->runs_here())
            return **form;
    }
    // Also reached when the limit matches no name in the table, since then no form is ever
    // allowed.
    return portable_form;
}

}  // namespace

std::span<const scan_form* const> built_forms()
{
    return forms;
}

const scan_form& chosen_form()
{
    // Initialized once even if several threads make the first call together; later calls do not
    // search again.
    static const scan_form& chosen = widest_that_runs();
    return chosen;
}

}  // namespace smalltools
