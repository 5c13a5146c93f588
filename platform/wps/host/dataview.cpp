/*
** dataview.cpp: the window of a data file's contents, by its type.  A
** text file of at most 4 MiB opens in its editor (dataeditor.cpp); a
** picture is a picture control (datapicture.cpp); any other file, and a
** larger text, a line of its size and type with the way to take it out
** (dataother.cpp).  A text whose file grew past what its size says shows
** the lines of its first 4 MiB (the shell's code page, as every window
** text is).
*/
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "nls/codepage.h"
#include "pmwin.h"
#include "ui.h"
#include "wps/classes/procs.h"

namespace wps {
namespace {

constexpr std::size_t kShownBytes = std::size_t(4) << 20;
/* A list box counts its items in 16 signed bits. */
constexpr int kShownLines = 30000;

/* The first bytes of the content file; false when it cannot be read. */
bool readHead(const DataFileFacts &facts, std::string &out, bool &cut) {
    std::optional<store::ContentFiles> files = homeContentFiles();
    if (!files || facts.content.empty()) return false;
    auto fd = files->openForReading(facts.content);
    if (!fd) return false;
    out.resize(kShownBytes + 1);
    std::size_t got = 0;
    bool ok = true;
    while (got < out.size()) {
        ssize_t n = ::read(*fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    (void)::close(*fd);   // only read from
    cut = got > kShownBytes;
    out.resize(std::min(got, kShownBytes));
    return ok;
}

/* Each line of a UTF-8 text in the shell's code page, its line end taken
** off, until `take` says no more. */
template <typename Take>
void eachLine(std::string_view text, Take &&take) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!take(nls::fromUtf8(line, 0))) return;
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

std::string aboutLine(const DataFileFacts &facts) {
    return std::to_string(facts.size) + (facts.size == 1 ? " byte, " : " bytes, ") + facts.type;
}

} // namespace

HWND makeDataView(HWND frame, WPObject *obj, bool &lines) {
    lines = false;
    DataFileFacts facts = dataFileFacts(obj).value_or(DataFileFacts{});
    if (store::isPictureType(facts.type) && !facts.content.empty())
        return makePictureView(frame, facts, aboutLine(facts));
    if (!store::isTextType(facts.type) || facts.size > kEditedBytes) return makeOtherView(frame, aboutLine(facts));
    std::string bytes;
    bool cut = false;
    if (!readHead(facts, bytes, cut)) return makeOtherView(frame, aboutLine(facts) + " (its contents cannot be read)");
    if (!cut && bytes.size() <= kEditedBytes) return makeDataEditor(frame, obj, bytes);
    HWND list = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE | WS_TABSTOP, 0, 0, kDataViewCx, kDataViewCy, frame,
                                HWND_TOP, FID_CLIENT, nullptr, nullptr);
    if (list == NULLHANDLE) return NULLHANDLE;
    lines = true;
    int count = 0;
    eachLine(bytes, [&](const std::string &shown) {
        if (count++ == kShownLines) return cut = true, false;
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(shown.c_str()));
        return true;
    });
    if (cut) {
        std::string more = "(only the beginning of " + aboutLine(facts) + " is shown)";
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(more.c_str()));
    }
    return list;
}

std::string dataViewShows(HWND client, bool lines) {
    std::string text;
    if (isDataEditor(client)) {
        eachLine(dataEditorText(client), [&](const std::string &line) { return text += line + "\n", true; });
        return text;
    }
    if (lines) {
        ULONG count = LONGFROMMR(WinSendMsg(client, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
        for (ULONG i = 0; i < count; ++i) {
            ULONG length = LONGFROMMR(WinSendMsg(client, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(i), MPVOID));
            std::string item(length + 1, '\0');
            WinSendMsg(client, LM_QUERYITEMTEXT, MPFROM2SHORT(i, length + 1), MPFROMP(item.data()));
            item.resize(length);
            text += item + "\n";
        }
        return text;
    }
    char line[256] = {};
    WinQueryWindowText(client, sizeof line, line);
    return std::string(line) + "\n" + dataViewHint(WinQueryWindow(client, QW_PARENT));
}

} // namespace wps
