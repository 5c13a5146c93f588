// subject.cpp: whom the dialogs and message boxes made on a thread run
// for.  The window system cannot know on whose behalf a dialog opens (a
// password prompt is the class library's, run by the shell's open); the
// shell says so with a DialogSubject around what it does to an object,
// and each top-level dialog made meanwhile keeps the words, for the front
// ends to describe it by.  The words are the thread's alone (a modal loop
// runs on its caller's thread) and end with their scope.
#include "pm/window.h"

#include <utility>

namespace pm {
namespace {

thread_local std::string t_subject;   // code-page bytes; empty: for nobody in particular

}  // namespace

DialogSubject::DialogSubject(std::string_view words) : outer_(std::exchange(t_subject, std::string(words))) {}

DialogSubject::~DialogSubject() { t_subject = std::move(outer_); }

namespace detail {

const std::string &currentSubject() { return t_subject; }

}  // namespace detail
}  // namespace pm
