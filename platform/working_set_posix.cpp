/*
 * Returns the heap's free memory to the system through glibc's malloc_trim.
 */
#include "platform/working_set.h"

#include <malloc.h>

namespace quillora::platform {

void trimWorkingSet() { malloc_trim(0); }

}  // namespace quillora::platform
