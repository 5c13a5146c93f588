/*
** content.cpp: import, export and cat, the ways bytes come in and go out
** of data files, and the two short steps that the small program asks of a
** running shell when it moves the bytes itself (content-of, import-stored).
**
** On the shell that runs the command itself, the bytes move on a worker
** thread; a running shell's thread is only asked to find the object and
** to commit its row.  What is inside a locked folder is refused with 1,
** as list refuses it.
*/
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

#include "commands.h"
#include "lockstate.h"
#include "settings.h"
#include "text.h"
#include "transfer.h"

namespace workplace {
namespace {

/* Runs `work` on a worker thread and waits for it. */
template <class Work>
auto onWorker(Work work) -> decltype(work()) {
    std::optional<decltype(work())> result;
    std::thread worker([&] { result.emplace(work()); });
    worker.join();
    return std::move(*result);
}

/* The refusal when the folder or one it is in is locked, else kDone. */
int refusedWhenLocked(WPFolder *folder, std::string_view what) {
    WPFolder *locked = lockedAround(folder);
    if (locked == nullptr) return kDone;
    Host::complain(locked == folder ? nameOf(folder) + " is locked: " + std::string(what)
                                    : nameOf(folder) + " is in the locked folder " + nameOf(locked) + ": " +
                                          std::string(what));
    return kRefused;
}

/* The data file a word names, where it may be reached. */
WPObject *dataFileNamed(Host &host, const std::string &word, int &status) {
    status = kFault;
    WPObject *obj = host.resolve(word);
    if (obj == nullptr) return nullptr;
    status = kRefused;
    if (WPFolder *folder = folderOf(obj); folder != nullptr) {
        WPFolder *locked = lockedAround(folder);
        if (locked != nullptr) {
            Host::complain(nameOf(obj) + " is in the locked folder " + nameOf(locked) + ": its contents stay there");
            return nullptr;
        }
    }
    std::optional<wps::Shell::DataFile> file = host.shell().dataFile(obj);
    if (!file) {
        Host::complain(nameOf(obj) + " is not a data file");
        return nullptr;
    }
    if (file->content.empty()) {
        Host::complain(nameOf(obj) + " has no contents in the home");
        return nullptr;
    }
    status = kDone;
    return obj;
}

std::optional<store::ContentFiles> contentFilesOf(Host &host) {
    std::optional<store::ContentFiles> files = host.shell().contentFiles();
    if (!files) Host::complain("this home keeps no data files");
    return files;
}

/* The contents of the data file a word names, where they may be reached. */
struct Contents {
    WPObject *obj;
    store::ContentFiles files;
    std::string name;
};

std::optional<Contents> contentsNamed(Host &host, const std::string &word, int &status) {
    WPObject *obj = dataFileNamed(host, word, status);
    if (obj == nullptr) return std::nullopt;
    std::optional<store::ContentFiles> files = contentFilesOf(host);
    if (!files) {
        status = kRefused;
        return std::nullopt;
    }
    return Contents{obj, *files, host.shell().dataFile(obj)->content};
}

/* The contents of the data file a word names, opened for reading and
** handed to `out` on a worker thread; nullopt, with status, when they
** cannot be reached. */
template <class Out>
std::optional<base::Status> sendContents(Host &host, const std::string &word, int &status, WPObject *&obj, Out out) {
    std::optional<Contents> contents = contentsNamed(host, word, status);
    if (!contents) return std::nullopt;
    obj = contents->obj;
    auto from = contents->files.openForReading(contents->name);
    if (!from) {
        Host::complain(nameOf(obj) + ": " + from.message());
        status = kFault;
        return std::nullopt;
    }
    base::Status sent = onWorker([&] { return out(*from); });
    (void)::close(*from);   // only read from
    return sent;
}

/* The folder of --into, by default the desktop; null when told. */
WPFolder *intoFolder(const Invocation &invoked, std::vector<std::string> &rest, int &status) {
    status = kFault;
    WPFolder *folder = invoked.host.shell().desktop();
    rest.clear();
    for (size_t i = 0; i < invoked.args.size(); ++i) {
        if (invoked.args[i] == "--into" && i + 1 < invoked.args.size()) {
            folder = invoked.host.resolveFolder(invoked.args[++i]);
            if (folder == nullptr) return nullptr;
        } else {
            rest.push_back(invoked.args[i]);
        }
    }
    status = refusedWhenLocked(folder, "nothing is brought into it");
    return status == kDone ? folder : nullptr;
}

/* Makes the data file of a stored content file, or removes the file. */
int commit(Host &host, WPFolder *folder, const std::string &title, const store::Stored &stored,
           const store::ContentFiles &files) {
    std::string shellTitle = toShell(title);
    wps::CreateRefusal why = wps::CreateRefusal::None;
    WPObject *obj = host.shell().createDataFile(folder, shellTitle, stored, &why);
    host.endOfEvent();
    if (obj == nullptr) {
        files.remove(stored.name);
        if (why == wps::CreateRefusal::Home) return kFault;   // the cause has been told
        Host::complain(shownUtf8(title) + " was not brought in: " +
                       (why == wps::CreateRefusal::Folder ? nameOf(folder) + " does not take it"
                                                          : std::string("the data file was not made")));
        return kRefused;
    }
    std::cout << handleOf(obj) << '\n';
    return kDone;
}

/* A type as the small program told it, or "other" when it is none. */
std::string plainType(const std::string &type) {
    bool plain = !type.empty() && type.size() < 48 && type.find('/') != std::string::npos;
    for (char c : type)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '+');
    return plain ? type : store::kTypeOther;
}

int worse(int a, int b) { return std::max(a, b); }

/* Output written or not: a failed write of standard output tells. */
int flushed(int status) {
    std::cout.flush();
    return std::cout ? status : kFault;
}

} // namespace

/* import [--into FOLDER] PATH...: each file a data file, titled by its
** name; the handles printed a line each. */
int runImport(const Invocation &invoked) {
    std::vector<std::string> paths;
    int status = kDone;
    WPFolder *folder = intoFolder(invoked, paths, status);
    if (folder == nullptr) return status == kFault && paths.empty() ? usage("import") : status;
    if (paths.empty()) return usage("import");
    std::optional<store::ContentFiles> files = contentFilesOf(invoked.host);
    if (!files) return kRefused;
    std::uint64_t limit = maxFileBytes();
    for (const std::string &path : paths) {
        auto stored = onWorker([&] { return storeFile(*files, path, limit); });
        if (!stored) {
            Host::complain(stored.message());
            status = worse(status, kRefused);
            continue;
        }
        status = worse(status, commit(invoked.host, folder, titleOfPath(path), *stored, *files));
    }
    return flushed(status);
}

/* export OBJECT PATH [--force] */
int runExport(const Invocation &invoked) {
    std::vector<std::string> words;
    bool force = false;
    for (const std::string &arg : invoked.args) {
        if (arg == "--force") force = true;
        else words.push_back(arg);
    }
    if (words.size() != 2) return usage("export");
    int status = kDone;
    WPObject *obj = nullptr;
    auto written = sendContents(invoked.host, words[0], status, obj,
                                [&](int from) { return writeToPath(from, words[1], force); });
    if (!written) return status;
    if (!*written) {
        Host::complain(written->message());
        return kRefused;
    }
    return kDone;
}

/* cat OBJECT: the bytes on standard output. */
int runCat(const Invocation &invoked) {
    if (invoked.args.size() != 1) return usage("cat");
    int status = kDone;
    WPObject *obj = nullptr;
    auto out = sendContents(invoked.host, invoked.args[0], status, obj, [](int from) {
        std::cout.flush();
        return store::copyOut(from, STDOUT_FILENO);
    });
    if (!out) return status;
    if (!*out) {
        Host::complain("the contents of " + nameOf(obj) + " were not all written: " + out->message());
        return kFault;
    }
    return kDone;
}

/* content-of OBJECT: where a data file's bytes are, for the small program
** that reads them itself. */
int runContentOf(const Invocation &invoked) {
    if (invoked.args.size() != 1) return usage("content-of");
    int status = kDone;
    std::optional<Contents> contents = contentsNamed(invoked.host, invoked.args[0], status);
    if (!contents) return status;
    std::cout << contents->files.pathOf(contents->name).string() << '\n';
    return flushed(kDone);
}

/* import-stored [--into FOLDER] --check | NAME SIZE TYPE TITLE...: the
** largest file, or the data files of content files the small program
** stored.  A file that is not there as it was told is refused. */
int runImportStored(const Invocation &invoked) {
    std::vector<std::string> rest;
    int status = kDone;
    WPFolder *folder = intoFolder(invoked, rest, status);
    if (folder == nullptr) return status;
    std::optional<store::ContentFiles> files = contentFilesOf(invoked.host);
    if (!files) return kRefused;
    if (rest.size() == 1 && rest[0] == "--check") {
        std::cout << maxFileBytes() << '\n';
        return flushed(kDone);
    }
    if (rest.empty() || rest.size() % 4 != 0) return usage("import-stored");
    /* A content file is one data file's alone: those of objects this run
    ** left asleep (rows alone name them) and of those not yet saved too. */
    auto rows = invoked.host.home().home().objects().contentFiles();
    if (!rows) {
        Host::complain("nothing was brought in: " + rows.message());
        return kFault;
    }
    std::set<std::string> named = std::move(*rows);
    for (WPObject *obj : invoked.host.allObjects())
        if (std::optional<wps::Shell::DataFile> file = invoked.host.shell().dataFile(obj)) named.insert(file->content);
    for (size_t i = 0; i < rest.size(); i += 4) {
        store::Stored stored{rest[i], 0, plainType(rest[i + 2])};
        std::error_code ec;
        std::uint64_t onDisk = 0;
        bool whole = store::ContentFiles::validName(stored.name) &&
                     (onDisk = std::filesystem::file_size(files->pathOf(stored.name), ec), !ec);
        char *end = nullptr;
        stored.size = std::strtoull(rest[i + 1].c_str(), &end, 10);
        if (named.contains(stored.name)) {
            Host::complain(shownUtf8(rest[i + 3]) + " was not brought in: its contents are another data file's");
            status = worse(status, kRefused);
            continue;
        }
        if (!whole || end == rest[i + 1].c_str() || *end != '\0' || onDisk != stored.size ||
            stored.size > maxFileBytes()) {
            files->remove(stored.name);
            Host::complain(shownUtf8(rest[i + 3]) + " was not brought in: its stored contents are not whole");
            status = worse(status, kRefused);
            continue;
        }
        status = worse(status, commit(invoked.host, folder, rest[i + 3], stored, *files));
    }
    return flushed(status);
}

} // namespace workplace
