// country.cpp: DosQueryCtryInfo and DosQueryCp, the country formats and the
// code pages of the process.  The current country comes from
// WORKPLACE_COUNTRY (default 1) and the process's code page from
// WORKPLACE_CODEPAGE (850 or 437, default 850).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "basedos.h"
#include "nls/codepage.h"
#include "nls/cptables.h"

static_assert(sizeof(COUNTRYINFO) == 44, "the country record has the platform's layout");

namespace {

// How a country writes dates, times and sums.
struct CountryFormat {
    ULONG country;
    ULONG dateFmt;          // 0 month-day-year, 1 day-month-year, 2 year-month-day
    const char *currency;   // UTF-8; converted into the asked code page
    char thousands;
    char decimal;
    char dateSep;
    char timeSep;
    UCHAR currencyFmt;      // 1 symbol follows the sum, 2 a blank between them
    UCHAR decimals;
    UCHAR timeFmt;          // 0 twelve hours, 1 twenty-four hours
    char dataSep;           // between the items of a list
};

constexpr CountryFormat kCountries[] = {
    {1, 0, "$", ',', '.', '/', ':', 0, 2, 0, ','},        // United States
    {2, 2, "$", ' ', ',', '-', ':', 3, 2, 1, ';'},        // Canada, French
    {31, 1, "EUR", '.', ',', '-', ':', 2, 2, 1, ';'},     // Netherlands
    {33, 1, "EUR", ' ', ',', '/', ':', 3, 2, 1, ';'},     // France
    {34, 1, "EUR", '.', ',', '/', ':', 3, 2, 1, ';'},     // Spain
    {39, 1, "EUR", '.', ',', '/', ':', 2, 2, 1, ';'},     // Italy
    {41, 1, "Fr.", '\'', '.', '.', ':', 2, 2, 1, ';'},    // Switzerland
    {44, 1, "\u00A3", ',', '.', '/', ':', 0, 2, 1, ','},  // United Kingdom
    {46, 2, "kr", ' ', ',', '-', ':', 3, 2, 1, ';'},      // Sweden
    {49, 1, "EUR", '.', ',', '.', ':', 3, 2, 1, ';'},     // Germany
    {61, 1, "$", ',', '.', '/', ':', 0, 2, 0, ','},       // Australia
};

const CountryFormat *findCountry(ULONG country)
{
    for (const CountryFormat &f : kCountries)
        if (f.country == country)
            return &f;
    return nullptr;
}

// The current country; one the platform does not know counts as 1.
ULONG currentCountry()
{
    const char *value = std::getenv("WORKPLACE_COUNTRY");
    if (value == nullptr || *value == '\0')
        return 1;
    char *end = nullptr;
    unsigned long n = std::strtoul(value, &end, 10);
    if (*end != '\0' || n == 0 || findCountry((ULONG)n) == nullptr)
        return 1;
    return (ULONG)n;
}

template <size_t N>
void putText(CHAR (&field)[N], std::string_view text)
{
    size_t cch = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), cch);
    field[cch] = '\0';
}

COUNTRYINFO recordOf(const CountryFormat &f, ULONG codepage)
{
    COUNTRYINFO ci;
    std::memset(&ci, 0, sizeof(ci));
    ci.country = f.country;
    ci.codepage = codepage;
    ci.fsDateFmt = f.dateFmt;
    putText(ci.szCurrency, nls::fromUtf8(f.currency, codepage));
    putText(ci.szThousandsSeparator, std::string_view(&f.thousands, 1));
    putText(ci.szDecimal, std::string_view(&f.decimal, 1));
    putText(ci.szDateSeparator, std::string_view(&f.dateSep, 1));
    putText(ci.szTimeSeparator, std::string_view(&f.timeSep, 1));
    ci.fsCurrencyFmt = f.currencyFmt;
    ci.cDecimalPlace = f.decimals;
    ci.fsTimeFmt = f.timeFmt;
    putText(ci.szDataSeparator, std::string_view(&f.dataSep, 1));
    return ci;
}

} // namespace

// Country 0 is the current country, code page 0 the process's.  A country or
// code page that the platform does not know is ERROR_INVALID_PARAMETER.  A
// buffer smaller than the record receives the record's first cb bytes, and
// the call reports ERROR_BUFFER_OVERFLOW; *pcbActual is the count of bytes
// copied either way.
APIRET DosQueryCtryInfo(ULONG cb, PCOUNTRYCODE pcc, PCOUNTRYINFO pci, PULONG pcbActual)
{
    if (pcc == nullptr || (pci == nullptr && cb != 0))
        return ERROR_INVALID_PARAMETER;
    const CountryFormat *format = findCountry(pcc->country == 0 ? currentCountry() : pcc->country);
    ULONG codepage = pcc->codepage == 0 ? nls::processCodepage() : pcc->codepage;
    if (format == nullptr || nls::findCodepage(codepage) == nullptr)
        return ERROR_INVALID_PARAMETER;

    COUNTRYINFO ci = recordOf(*format, codepage);
    ULONG cbCopy = std::min<ULONG>(cb, sizeof(ci));
    if (cbCopy != 0)
        std::memcpy(pci, &ci, cbCopy);
    if (pcbActual != nullptr)
        *pcbActual = cbCopy;
    return cbCopy < sizeof(ci) ? ERROR_BUFFER_OVERFLOW : NO_ERROR;
}

// The process's code page first, then the code pages prepared for it.  The
// list is cut to the buffer; only a buffer that cannot hold the first entry
// is ERROR_BUFFER_OVERFLOW.  *pcCP is the count of bytes written.
APIRET DosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP)
{
    if (arCP == nullptr && cb != 0)
        return ERROR_INVALID_PARAMETER;
    const ULONG list[] = {nls::processCodepage(), nls::kCodepage850.id, nls::kCodepage437.id};
    size_t count = std::min<size_t>(cb / sizeof(ULONG), std::size(list));
    std::copy_n(list, count, arCP);
    if (pcCP != nullptr)
        *pcCP = (ULONG)(count * sizeof(ULONG));
    return count == 0 ? ERROR_BUFFER_OVERFLOW : NO_ERROR;
}
