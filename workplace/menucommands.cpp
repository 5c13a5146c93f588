/*
** menucommands.cpp: the pop-up menu (printed, or one item selected) and drags.
** The menu is built anew for each command, as the shell builds it each
** time it pops up, so it shows the object's state at that moment.
** Selecting an item ends with 0 when the menu offered it, 1 when not.
*/
#include <iostream>

#include "commands.h"
#include "pm/frontend.h"
#include "text.h"
#include "wpobject.h"

namespace workplace {
namespace {

/* "ID<TAB>TEXT" a line; a submenu's items follow their item, indented. */
void printItems(const std::vector<wps::PopupItem> &items, int depth) {
    for (const wps::PopupItem &item : items) {
        if (item.text.empty() && item.submenu.empty()) continue;   /* a separator */
        std::cout << item.id << '\t' << std::string(static_cast<size_t>(depth) * 2, ' ')
                  << shown(item.text) << '\n';
        printItems(item.submenu, depth + 1);
    }
}

/* The item a word names: its id, or its text with or without the tilde. */
const wps::PopupItem *findItem(const std::vector<wps::PopupItem> &items, std::string_view word,
                               std::optional<ULONG> id) {
    for (const wps::PopupItem &item : items) {
        bool named = id ? item.id == *id
                        : sameIgnoringCase(item.text, word) ||
                              sameIgnoringCase(pm::stripMnemonic(item.text), word);
        if (named && item.submenu.empty()) return &item;
        if (const wps::PopupItem *inner = findItem(item.submenu, word, id)) return inner;
    }
    return nullptr;
}

const char *answerName(USHORT answer) {
    switch (answer) {
    case DOR_NODROP: return "DOR_NODROP";
    case DOR_DROP: return "DOR_DROP";
    case DOR_NODROPOP: return "DOR_NODROPOP";
    case DOR_NEVERDROP: return "DOR_NEVERDROP";
    default: return nullptr;
    }
}

} // namespace

int runMenu(const Invocation &invoked) {
    if (invoked.args.empty() || invoked.args.size() > 2) return usage("menu");
    WPObject *obj = invoked.host.resolve(invoked.args[0]);
    if (obj == nullptr) return kFault;

    wps::Shell &shell = invoked.host.shell();
    std::vector<wps::PopupItem> items = shell.popupMenu(obj);
    if (invoked.args.size() == 1) {
        printItems(items, 0);
        return kDone;
    }
    std::string word = toShell(invoked.args[1]);
    const wps::PopupItem *item = findItem(items, word, parseNumber(word));
    if (item == nullptr) {
        Host::complain("the menu of " + nameOf(obj) + " offers no item " + invoked.args[1]);
        return kRefused;
    }
    if (!item->enabled) {
        Host::complain(shown(pm::stripMnemonic(item->text)) + " is not available for " + nameOf(obj));
        return kRefused;
    }
    /* The item was offered and is selected: that is all the host can know.
    ** wpMenuItemSelected's FALSE says only that no class handled it; what
    ** the item did shows in its dialogs and message boxes. */
    shell.selectMenuItem(obj, item->id);
    invoked.host.endOfEvent();
    return kDone;
}

/* drag OBJECT TARGET: the target's answer, then the drop when allowed. */
int runDrag(const Invocation &invoked) {
    if (invoked.args.size() != 2) return usage("drag");
    WPObject *obj = invoked.host.resolve(invoked.args[0]);
    WPObject *target = obj != nullptr ? invoked.host.resolve(invoked.args[1]) : nullptr;
    if (obj == nullptr || target == nullptr) return kFault;

    if (styleOf(obj) & OBJSTYLE_NODRAG) Host::complain(nameOf(obj) + " cannot be dragged: its style forbids it");
    WPObject *dragged[] = {obj};
    wps::DragResult result = invoked.host.shell().drag(dragged, target);
    invoked.host.endOfEvent();
    if (const char *name = answerName(result.answer)) std::cout << name << '\n';
    else std::cout << "0x" << std::hex << result.answer << std::dec << '\n';
    return result.dropped ? kDone : kRefused;
}

} // namespace workplace
