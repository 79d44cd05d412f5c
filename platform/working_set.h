// Giving memory back: the stand-in for SetProcessWorkingSetSize(process,
// -1, -1), which empties the working set. A long-lived process that briefly
// needed much (a decoded picture of a few dozen mebibytes) calls it after
// that work, so that at rest it holds only what it uses.
//
// No state; any thread, though a call costs a walk of the whole heap.
#pragma once

namespace quillora::platform {

// Returns the heap's free memory to the system.
void trimWorkingSet();

}  // namespace quillora::platform
