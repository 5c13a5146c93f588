/*
** ids.cpp: method, descriptor and class ids.  An id is the place of a word
** that holds the place of the name's text; interned ids keep both the word
** and the text alive for the life of the process, so an id may be kept
** anywhere.  Ids compare by their text, which lets a class library's static
** ids stand in for interned ones.
*/
#include "som_internal.h"

#include <cstring>
#include <unordered_map>

namespace som {
namespace {

struct InternedId {
    std::string text;
    char       *word = nullptr;   /* the word an id points at */
};

struct IdTable {
    std::mutex lock;
    std::unordered_map<std::string_view, std::unique_ptr<InternedId>> byText;
};

IdTable &idTable() {
    static Immortal<IdTable> table;
    return table.get();
}

} // namespace

std::string_view idText(somId id) {
    if (id == nullptr || *id == nullptr) return {};
    return *id;
}

} // namespace som

using namespace som;

somId somIdFromString(const char *name) {
    if (name == nullptr) return nullptr;
    IdTable &table = idTable();
    std::lock_guard guard(table.lock);
    auto found = table.byText.find(name);
    if (found != table.byText.end()) return &found->second->word;
    auto id = std::make_unique<InternedId>();
    id->text = name;
    id->word = id->text.data();
    somId result = &id->word;
    std::string_view key = id->text;   /* views the owned text, which never moves */
    table.byText.emplace(key, std::move(id));
    return result;
}

const char *somStringFromId(somId id) {
    return id != nullptr ? *id : nullptr;
}

int somCompareIds(somId a, somId b) {
    if (a == b) return 1;
    if (a == nullptr || b == nullptr || *a == nullptr || *b == nullptr) return 0;
    return std::strcmp(*a, *b) == 0 ? 1 : 0;
}
