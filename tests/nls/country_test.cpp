// DosQueryCtryInfo and DosQueryCp: the current country and code page from
// the environment, explicit requests, short buffers and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "basedos.h"
#include "scoped_env.h"

namespace {

// Exercises the country and code page queries with values from the environment, explicit requests
// and buffers of different sizes. The helper asks with a full-size buffer, checks the reported
// length on success and hands back the record together with the return code. Zero in a request
// means the current setting. An unknown value in the environment falls back to a default, while an
// unknown value in the request is refused.
COUNTRYINFO query(ULONG country, ULONG codepage, APIRET *rc = nullptr)
{
    COUNTRYCODE cc = {country, codepage};
    COUNTRYINFO ci;
    // The filler makes bytes the call does not write visible; zeroed memory would hide a reserved
    // field left unset.
    std::memset(&ci, 0xEE, sizeof(ci));
    ULONG cb = 0;
    APIRET r = DosQueryCtryInfo(sizeof(ci), &cc, &ci, &cb);
    if (rc != nullptr)
        *rc = r;
    // On failure both sides are sizeof(ci), so the length is checked only when the call succeeded.
    EXPECT_EQ(r == NO_ERROR ? cb : sizeof(ci), sizeof(ci));
    return ci;
}

TEST(DosQueryCtryInfo, CurrentCountryAndCodepageFromTheEnvironment)
{
    // Country and code page fall back separately: "33" with "1252" keeps country 33 and replaces
    // only the page by 850.
    const struct {
        std::optional<std::string> country, codepage;
        ULONG expCountry, expCodepage;
    } cases[] = {
        {std::nullopt, std::nullopt, 1, 850},
        {"49", "437", 49, 437},
        {"44", "850", 44, 850},
        {"33", "1252", 33, 850},
        {"garbage", std::nullopt, 1, 850},
        {"9999", std::nullopt, 1, 850},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.country.value_or("(unset)") + " / " + c.codepage.value_or("(unset)"));
        ScopedEnv country("WORKPLACE_COUNTRY", c.country);
        ScopedEnv codepage("WORKPLACE_CODEPAGE", c.codepage);
        APIRET rc = 0;
        COUNTRYINFO ci = query(0, 0, &rc);
        ASSERT_EQ(rc, NO_ERROR);
        EXPECT_EQ(ci.country, c.expCountry);
        EXPECT_EQ(ci.codepage, c.expCodepage);
    }
}

TEST(DosQueryCtryInfo, FormatsOfACountry)
{
    COUNTRYINFO us = query(1, 850);
    EXPECT_EQ(us.fsDateFmt, 0u);
    EXPECT_STREQ(us.szCurrency, "$");
    EXPECT_STREQ(us.szThousandsSeparator, ",");
    EXPECT_STREQ(us.szDecimal, ".");
    EXPECT_STREQ(us.szDateSeparator, "/");
    EXPECT_STREQ(us.szTimeSeparator, ":");
    EXPECT_EQ(us.fsTimeFmt, 0);
    EXPECT_EQ(us.cDecimalPlace, 2);
    // Can be zero only if the call wrote it, since the helper filled the record with 0xEE.
    EXPECT_EQ(us.abReserved2[4], 0) << "reserved words are zero";

    COUNTRYINFO de = query(49, 437);
    EXPECT_EQ(de.country, 49u);
    EXPECT_EQ(de.codepage, 437u);
    EXPECT_EQ(de.fsDateFmt, 1u);
    EXPECT_STREQ(de.szThousandsSeparator, ".");
    EXPECT_STREQ(de.szDecimal, ",");
    EXPECT_STREQ(de.szDataSeparator, ";");
    EXPECT_EQ(de.fsTimeFmt, 1);

    // The pound sign is in the asked code page.
    EXPECT_STREQ(query(44, 437).szCurrency, "\x9C");
}

TEST(DosQueryCtryInfo, ShortBufferGetsTheRecordsStart)
{
    ScopedEnv codepage("WORKPLACE_CODEPAGE", "437");
    COUNTRYCODE cc = {0, 0};
    BYTE buffer[sizeof(COUNTRYINFO)];
    std::memset(buffer, 0xEE, sizeof(buffer));
    ULONG cb = 99;
    // Eight bytes have room for just the country and the code page. The call reports overflow but
    // still delivers them, and cb gives the bytes written, not the size needed.
    EXPECT_EQ(DosQueryCtryInfo(8, &cc, reinterpret_cast<PCOUNTRYINFO>(buffer), &cb), (APIRET)ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(cb, 8u);
    COUNTRYINFO ci;
    // Only the first two fields of ci are meaningful; the rest is copied filler.
    std::memcpy(&ci, buffer, sizeof(ci));
    EXPECT_EQ(ci.country, 1u);
    EXPECT_EQ(ci.codepage, 437u);
    EXPECT_EQ(buffer[8], 0xEE) << "wrote past the buffer";

    // With length 0 the null buffer is not an invalid parameter: the answer is still overflow, and
    // cb drops from 8 to 0.
    EXPECT_EQ(DosQueryCtryInfo(0, &cc, nullptr, &cb), (APIRET)ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(cb, 0u);
}

TEST(DosQueryCtryInfo, LargerBufferGetsTheRecord)
{
    COUNTRYCODE cc = {0, 0};
    BYTE buffer[64];
    std::memset(buffer, 0xEE, sizeof(buffer));
    ULONG cb = 0;
    EXPECT_EQ(DosQueryCtryInfo(sizeof(buffer), &cc, reinterpret_cast<PCOUNTRYINFO>(buffer), &cb), (APIRET)NO_ERROR);
    // The record's own size, not the 64 bytes offered; byte 44 is the first one past it and keeps
    // its filler.
    EXPECT_EQ(cb, 44u);
    EXPECT_EQ(buffer[44], 0xEE);
}

TEST(DosQueryCtryInfo, UnknownCountryOrCodepageIsRefused)
{
    // Each request has one bad half, the country in the first and the code page in the second, so
    // either alone is enough for a refusal.
    for (COUNTRYCODE cc : {COUNTRYCODE{9999, 0}, COUNTRYCODE{1, 1252}}) {
        SCOPED_TRACE(std::to_string(cc.country) + "/" + std::to_string(cc.codepage));
        COUNTRYINFO ci;
        ULONG cb = 0;
        EXPECT_EQ(DosQueryCtryInfo(sizeof(ci), &cc, &ci, &cb), (APIRET)ERROR_INVALID_PARAMETER);
    }
    COUNTRYINFO ci;
    EXPECT_EQ(DosQueryCtryInfo(sizeof(ci), nullptr, &ci, nullptr), (APIRET)ERROR_INVALID_PARAMETER);
}

TEST(DosQueryCp, ProcessCodepageFirst)
{
    ScopedEnv codepage("WORKPLACE_CODEPAGE", "437");
    ULONG list[4] = {0, 0, 0, 0};
    ULONG cb = 0;
    EXPECT_EQ(DosQueryCp(sizeof(list), list, &cb), (APIRET)NO_ERROR);
    // Three entries in room for four: the current page, then the supported pages 850 and 437. The
    // current one therefore appears twice.
    EXPECT_EQ(cb, 3 * sizeof(ULONG));
    EXPECT_EQ(list[0], 437u);
    EXPECT_EQ(list[1], 850u);
    EXPECT_EQ(list[2], 437u);

    ULONG one = 0;
    // A list too short for all entries is no error as long as one fits; it gets the current page.
    // Two bytes cannot hold even one entry, and that is an overflow.
    EXPECT_EQ(DosQueryCp(sizeof(one), &one, &cb), (APIRET)NO_ERROR);
    EXPECT_EQ(one, 437u);
    EXPECT_EQ(cb, sizeof(ULONG));
    EXPECT_EQ(DosQueryCp(2, &one, &cb), (APIRET)ERROR_BUFFER_OVERFLOW);
}

} // namespace
