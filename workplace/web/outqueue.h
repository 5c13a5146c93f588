/*
** outqueue.h: what waits to be written to a page, bounded in bytes.  A
** message may carry a key (the view it is a snapshot of): a newer message
** of a key takes the place of the one of that key still waiting, so a
** page that reads slowly gets the newest state and not every state in
** between.  A message is taken into an empty queue whatever its size, so
** the bound never stops the largest single snapshot.  Not locked: its
** owner guards it.
*/
#ifndef WORKPLACE_WEB_OUTQUEUE_H
#define WORKPLACE_WEB_OUTQUEUE_H

#include <cstddef>
#include <list>
#include <optional>
#include <string>

namespace workplace::web {

class OutQueue {
public:
    explicit OutQueue(size_t limit) : limit_(limit) {}

    /* Queues the message at the end, first dropping the waiting one of the
    ** same key (an empty key is no key).  False, and nothing queued, when
    ** what waits would go over the limit. */
    bool push(std::string message, std::string key = {});
    /* The oldest message, taken out. */
    std::optional<std::string> pop();

    size_t bytes() const { return bytes_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear();

private:
    struct Entry {
        std::string key;
        std::string text;
    };
    std::list<Entry> entries_;
    size_t bytes_ = 0;
    size_t limit_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_OUTQUEUE_H */
