// What every invoker of the interface kit sends. Internal to the kit; a
// plain function of its arguments, for any thread.

#pragma once

class BMessage;

namespace zevrin {

// The copy an invoker sends: of the message given, or else of its own,
// stamped with "when" (int64, now) and "source" (pointer). False, with out
// untouched, when there is neither.
bool StampedCopy(const BMessage* given, const BMessage* own, const void* source, BMessage* out);

}
