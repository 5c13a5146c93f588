// container.h: the owner's side of a container (a view of icons): the
// records it shows.  The container keeps its own selection, cursor, scroll
// position and in-place edit, by record id, across new records; what the
// person does with them reaches its owner as WM_CONTROL (pmwin.h, CN_*).
#pragma once

#include "pmtypes.h"

#include <string>
#include <vector>

namespace pm {

// The cell of one icon, in dialog units.
constexpr int kIconCellCx = 60, kIconCellCy = 40;

struct Record {
    ULONG id = 0;              // nonzero, one record per id
    std::string text;          // code-page text
    ULONG emphasis = 0;        // CRA_INUSE, CRA_LINK: the owner's; the rest is the container's
    // Where the person placed it (the top-left of its cell in the content,
    // y downwards); -1: it flows into its cell by its order.
    int x = -1, y = -1;
    bool placed() const { return x >= 0 && y >= 0; }
    bool operator==(const Record &) const = default;
};

// Replaces the records (a record whose id is 0 or taken already is left
// out); the selection, the cursor and an edit keep to the ids that stay.
// False for a window that is no container.
PLATFORM_API bool setRecords(HWND container, std::vector<Record> records);
// The ids of the selected records in record order; when none is selected,
// the cursored one (if any) when `orCursor`.
PLATFORM_API std::vector<ULONG> selectedRecords(HWND container, bool orCursor = true);
PLATFORM_API ULONG cursoredRecord(HWND container);
// Where the record lies now in the content (placed or flowed); false when
// the container has no such record.
PLATFORM_API bool recordPlace(HWND container, ULONG id, int &x, int &y);

}  // namespace pm
