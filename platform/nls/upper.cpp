// upper.cpp: WinUpper, upper-casing a text in place by the rules of its
// code page, letters outside ASCII included.
#include <climits>

#include "nls/codepage.h"
#include "nls/cptables.h"
#include "pmwin.h"

namespace {

BYTE asciiUpper(BYTE b)
{
    return b >= 'a' && b <= 'z' ? (BYTE)(b - 'a' + 'A') : b;
}

} // namespace

// The country takes no part: the code pages of the platform have one
// upper-case rule each, whatever the country.  A code page that the platform
// does not know is upper-cased by the ASCII rules alone.
BOOL WinUpper(HAB /*hab*/, ULONG idcp, ULONG /*idcc*/, PSZ psz)
{
    if (psz == nullptr)
        return 0;
    const nls::CodepageTable *table = nls::findCodepage(idcp == 0 ? nls::processCodepage() : idcp);
    size_t cch = 0;
    for (; psz[cch] != '\0'; ++cch) {
        BYTE b = (BYTE)psz[cch];
        psz[cch] = (CHAR)(table != nullptr ? table->upper[b] : asciiUpper(b));
    }
    return cch > ULONG_MAX ? (BOOL)ULONG_MAX : (BOOL)cch;
}
