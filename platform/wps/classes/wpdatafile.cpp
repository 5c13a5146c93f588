/*
** wpdatafile.cpp: the shell's data-file class WPDataFile, an object whose
** contents are bytes of the person's own (a note, a picture, any file).
** The bytes live in a content file of the home (store/contentfiles.h);
** the object keeps its name, size, type and when its contents last
** changed, in its saved state under the class key "WPDataFile" (keys 1 to
** 4), and the row of the home names the content file too.
**
** The bytes never pass through here: whoever moves them (a command's
** client, a worker) stores a whole content file first, then the shell
** makes the object or changes its contents in one save.  A copy copies
** the content file before the copy's first save, so each copy has its
** own; the content file of a deleted one goes after its row.
*/
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

#include "classbuild.h"
#include "objcore.h"
#include "procs.h"
#include "store/contentmove.h"
#include "wps/host/shellcore.h"

WPDataFileClassDataStructure  WPDataFileClassData;
WPDataFileCClassDataStructure WPDataFileCClassData;

namespace {

SOMClass *WPDataFileTempClassObject;

/* Plain fields, since the object model hands out raw instance data. */
struct WPDataFileData {
    char          content[33];
    char          type[48];
    std::uint64_t size;
    std::int64_t  changed;
};

constexpr ULONG kKeySize = 2, kKeyType = 3, kKeyChanged = 4;

/* Data files are few and their fields small: one lock for all. */
std::mutex fieldsLock;

std::mutex homeLock;
std::optional<std::filesystem::path> contentHome;

WPDataFileData *fileData(WPObject *obj) {
    return static_cast<WPDataFileData *>(somDataResolve(obj, WPDataFileCClassData.instanceDataToken));
}

template <std::size_t N>
void copyField(char (&field)[N], std::string_view text) {
    std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::optional<std::string> restoreText(WPObject *obj, ULONG key) {
    return wps::wholeText([&](PSZ text, PULONG cb) {
        return WPS_CALL(WPObject, wpRestoreString, obj, wps::kDataFileClassKey, key, text, cb);
    });
}

std::optional<long long> number(const std::optional<std::string> &text) {
    if (!text || text->empty() || text->size() > 19) return std::nullopt;
    long long value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

void wpdata_wpInitData(WPObject *somSelf) {
    WPS_PARENT(WPDataFileCClassData, WPObject, wpInitData)(somSelf);
    std::lock_guard guard(fieldsLock);
    *fileData(somSelf) = WPDataFileData{};
}

BOOL wpdata_wpSaveState(WPObject *somSelf) {
    wps::DataFileFacts facts = wps::dataFileFacts(somSelf).value_or(wps::DataFileFacts{});
    WPS_CALL(WPObject, wpSaveString, somSelf, wps::kDataFileClassKey, wps::kKeyContent, facts.content.c_str());
    WPS_CALL(WPObject, wpSaveString, somSelf, wps::kDataFileClassKey, kKeySize, std::to_string(facts.size).c_str());
    WPS_CALL(WPObject, wpSaveString, somSelf, wps::kDataFileClassKey, kKeyType, facts.type.c_str());
    WPS_CALL(WPObject, wpSaveString, somSelf, wps::kDataFileClassKey, kKeyChanged,
             std::to_string(facts.changed).c_str());
    return WPS_PARENT(WPDataFileCClassData, WPObject, wpSaveState)(somSelf);
}

/* A state whose content name is not one keeps the object, without
** contents: it opens as missing, and export says so. */
BOOL wpdata_wpRestoreState(WPObject *somSelf, ULONG ulReserved) {
    wps::DataFileFacts facts;
    facts.content = restoreText(somSelf, wps::kKeyContent).value_or("");
    if (!store::ContentFiles::validName(facts.content)) facts.content.clear();
    facts.size = static_cast<std::uint64_t>(number(restoreText(somSelf, kKeySize)).value_or(0));
    facts.type = restoreText(somSelf, kKeyType).value_or(store::kTypeOther);
    facts.changed = number(restoreText(somSelf, kKeyChanged)).value_or(0);
    wps::setDataFileFacts(somSelf, facts);
    return WPS_PARENT(WPDataFileCClassData, WPObject, wpRestoreState)(somSelf, ulReserved);
}

/* Every view but Settings is the one that shows the contents. */
HWND wpdata_wpOpen(WPObject *somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
    if (ulView == OPEN_SETTINGS)
        return WPS_PARENT(WPDataFileCClassData, WPObject, wpOpen)(somSelf, hwndCnr, ulView, param);
    return wps::openView(somSelf, hwndCnr, wps::kDataView);
}

/* The copy gets a content file of its own, whole before its first save
** names it; when the copy is not made, the file goes again. */
WPObject *wpdata_wpCopyObject(WPObject *somSelf, WPFolder *Folder, BOOL) {
    if (!wps::isFolder(Folder)) return nullptr;
    if (WPS_CALL(WPObject, wpQueryStyle, somSelf) & OBJSTYLE_NOCOPY) return nullptr;
    wps::ShellCore *shell = wps::ShellCore::active();
    if (shell == nullptr) return nullptr;
    wps::DataFileFacts facts = wps::dataFileFacts(somSelf).value_or(wps::DataFileFacts{});
    std::string copied;
    if (!facts.content.empty()) {
        std::optional<store::ContentFiles> files = wps::homeContentFiles();
        if (!files) return nullptr;
        auto made = files->copy(facts.content);
        if (!made) {
            shell->report("no copy of " + std::string(WPS_CALL(WPObject, wpQueryTitle, somSelf)) + " was made: " +
                          made.message());
            return nullptr;
        }
        copied = *made;
    }
    WPObject *copy = shell->copyOf(somSelf, Folder, [&](WPObject *made) {
        wps::DataFileFacts own = facts;
        own.content = copied;
        wps::setDataFileFacts(made, own);
    });
    if (copy == nullptr && !copied.empty())
        if (std::optional<store::ContentFiles> files = wps::homeContentFiles()) files->remove(copied);
    return copy;
}

BOOL wpdata_wpAddSettingsPages(WPObject *somSelf, HWND hwndNotebook) {
    return wps::addDataFileGeneralPage(somSelf, hwndNotebook);
}

void WPDataFile_ClassInit(SOMClass *parentClass, SOMClass *metaClass) {
    static const wps::Override overrides[] = {
        {"wpInitData", wps::proc(wpdata_wpInitData)},
        {"wpSaveState", wps::proc(wpdata_wpSaveState)},
        {"wpRestoreState", wps::proc(wpdata_wpRestoreState)},
        {"wpOpen", wps::proc(wpdata_wpOpen)},
        {"wpCopyObject", wps::proc(wpdata_wpCopyObject)},
        {"wpAddSettingsPages", wps::proc(wpdata_wpAddSettingsPages)},
    };
    static const wps::ClassPlan plan = {
        "WPDataFile", sizeof(WPDataFileData), 1, 2, {}, overrides,
        &wps::asClassData(WPDataFileClassData), &WPDataFileCClassData.parentMtab,
        &WPDataFileCClassData.instanceDataToken, &WPDataFileTempClassObject,
    };
    wps::buildClass(plan, parentClass, metaClass);
}

} // namespace

SOMClass *WPDataFileNewClass(LONG major, LONG minor) {
    if (!wps::versionOk("WPDataFileNewClass", major, minor)) return nullptr;
    return wps::constructOnce(
        wps::asClassData(WPDataFileClassData), WPDataFile_ClassInit,
        [] {
            WPObjectNewClass(1, 2);
            return wps::findClassOr("WPObject", 1, 2, wps::kErrNoParent);
        },
        [](SOMClass *) {
            M_WPObjectNewClass(1, 2);
            return wps::findClassOr("M_WPObject", 1, 2, wps::kErrNoMetaclass);
        },
        &WPDataFileTempClassObject);
}

namespace wps {

bool isDataFile(WPObject *obj) {
    SOMClass *cls = publishedClass(asClassData(WPDataFileClassData));
    return obj != nullptr && cls != nullptr && WPS_CALL(SOMObject, somIsA, obj, cls);
}

bool isDataFileClass(SOMClass *cls) {
    SOMClass *own = publishedClass(asClassData(WPDataFileClassData));
    return own != nullptr && cls != nullptr && WPS_CALL(SOMClass, somDescendedFrom, cls, own);
}

std::optional<DataFileFacts> dataFileFacts(WPObject *obj) {
    if (!isDataFile(obj)) return std::nullopt;
    std::lock_guard guard(fieldsLock);
    const WPDataFileData &data = *fileData(obj);
    return DataFileFacts{data.content, data.size, data.type, data.changed};
}

void setDataFileFacts(WPObject *obj, const DataFileFacts &facts) {
    if (!isDataFile(obj)) return;
    std::lock_guard guard(fieldsLock);
    WPDataFileData &data = *fileData(obj);
    copyField(data.content, facts.content);
    copyField(data.type, facts.type);
    data.size = facts.size;
    data.changed = facts.changed;
}

/* Absolute from the start: a command run for a client works in the
** client's directory. */
void setContentHome(std::optional<std::filesystem::path> homeDir) {
    std::error_code ec;
    if (homeDir && homeDir->is_relative()) homeDir = std::filesystem::absolute(*homeDir, ec);
    std::lock_guard guard(homeLock);
    contentHome = std::move(homeDir);
}

std::optional<store::ContentFiles> homeContentFiles() {
    std::lock_guard guard(homeLock);
    if (!contentHome) return std::nullopt;
    return store::ContentFiles(*contentHome);
}

/* The new contents are named by one save; the old file goes once that is
** in the home, the new one when it is not. */
bool replaceContents(WPObject *obj, const store::Stored &stored, std::string &why) {
    std::optional<DataFileFacts> before = dataFileFacts(obj);
    std::optional<store::ContentFiles> files = homeContentFiles();
    if (!before || !files) {
        why = "it is no data file of a home";
        return false;
    }
    DataFileFacts after{stored.name, stored.size, stored.type, static_cast<std::int64_t>(std::time(nullptr))};
    setDataFileFacts(obj, after);
    if (!WPS_CALL(WPObject, wpSaveImmediate, obj)) {
        setDataFileFacts(obj, *before);
        /* The failed save is kept for another try: the one kept now names
        ** the old contents, so the new file is nobody's. */
        (void)WPS_CALL(WPObject, wpSaveImmediate, obj);
        files->remove(stored.name);
        why = "the home did not take the change";
        return false;
    }
    if (!before->content.empty()) files->remove(before->content);
    if (ShellCore *shell = ShellCore::active()) shell->touch();
    return true;
}

} // namespace wps
